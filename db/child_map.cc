#include "db/child_map.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_set>

#include "db/node.h"
#include "db/path.h"

namespace tarvola::db {

// ---- Keys ----

// The one copy of a long key's text (Key::Shared) is found by its text in a table of shards, each
// with its own lock, so that threads making keys seldom wait for each other.
//
// Texts of up to kKeptBytes (user names, room keys, most generated ids) are kept for the life of
// the process, uncounted: copying such a key, as every copy of a chunk does for each of its
// entries, touches no count. Kept texts are packed into blocks and never freed; their total is
// bounded by kKeptBudget per shard, past which new texts are counted like longer ones, so keys
// that come and go (a client may write any number of them) cannot grow the process without limit.
//
// A counted text's count says how many keys refer to it. One whose count fell to zero is being
// freed by the key that let it go: a lookup never takes it up again (it makes a fresh copy in its
// place), so the last key frees it without holding any lock while it counts down.
namespace {

template <class Shared>
struct KeyTable {
  static constexpr size_t kShards = 16;
  static constexpr size_t kKeptBytes = 32;
  static constexpr size_t kKeptBudget = size_t{1} << 20;  // bytes of kept texts per shard
  static constexpr size_t kBlock = 4096;

  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    size_t operator()(const Shared* k) const { return (*this)(k->text()); }
  };
  struct Equal {
    using is_transparent = void;
    bool operator()(const Shared* a, const Shared* b) const { return a == b; }
    bool operator()(std::string_view a, const Shared* b) const { return a == b->text(); }
    bool operator()(const Shared* a, std::string_view b) const { return a->text() == b; }
  };
  struct Shard {
    std::mutex mutex;
    std::unordered_set<Shared*, Hash, Equal> texts;
    std::vector<std::unique_ptr<unsigned char[]>> blocks;  // kept texts, packed
    size_t blockUsed = kBlock;
    size_t keptBytes = 0;

    // Room for a kept text of n bytes (with its header), or null when the budget is spent.
    void* keep(size_t n) {
      n = (n + 7) & ~size_t{7};  // the next text stays aligned: its pointer's low bits are tags
      if (keptBytes + n > kKeptBudget) return nullptr;
      if (blockUsed + n > kBlock) {
        blocks.push_back(std::make_unique<unsigned char[]>(kBlock));
        blockUsed = 0;
      }
      keptBytes += n;
      void* at = blocks.back().get() + blockUsed;
      blockUsed += n;
      return at;
    }
  };
  Shard shards[kShards];

  static Shard& shardOf(size_t hash) { return get().shards[hash % kShards]; }
  static KeyTable& get() {
    static KeyTable* table = new KeyTable;  // never destroyed: keys may outlive static destruction
    return *table;
  }
};

}  // namespace

static_assert(std::endian::native == std::endian::little, "an inline key's length is its word's low byte");

Key::Key(std::string_view text) : word_(0) {
  if (text.size() <= kInline) {
    auto* bytes = reinterpret_cast<unsigned char*>(&word_);
    bytes[0] = static_cast<unsigned char>(text.size() << 1 | 1);
    std::copy(text.begin(), text.end(), bytes + 1);
    return;
  }
  using Table = KeyTable<Shared>;
  Table::Shard& shard = Table::shardOf(Table::Hash()(text));
  std::lock_guard lock(shard.mutex);
  auto it = shard.texts.find(text);
  if (it != shard.texts.end()) {
    Shared* found = *it;
    if (found->refs.load(std::memory_order_relaxed) == kKeptCount) {
      word_ = reinterpret_cast<uint64_t>(found) | kKept;
      return;
    }
    uint32_t refs = found->refs.load(std::memory_order_relaxed);
    while (refs > 0) {
      if (found->refs.compare_exchange_weak(refs, refs + 1, std::memory_order_relaxed)) {
        word_ = reinterpret_cast<uint64_t>(found);
        return;
      }
    }
    shard.texts.erase(it);  // being freed by its last key
  }
  void* kept = text.size() <= Table::kKeptBytes ? shard.keep(sizeof(Shared) + text.size()) : nullptr;
  void* memory = kept ? kept : ::operator new(sizeof(Shared) + text.size());
  auto* shared = new (memory) Shared{{kept ? kKeptCount : 1}, static_cast<uint32_t>(text.size())};
  std::copy(text.begin(), text.end(), reinterpret_cast<char*>(shared + 1));
  shard.texts.insert(shared);
  word_ = reinterpret_cast<uint64_t>(shared) | (kept ? kKept : 0);
}

void Key::freeShared(Shared* shared) noexcept {
  using Table = KeyTable<Shared>;
  Table::Shard& shard = Table::shardOf(Table::Hash()(shared->text()));
  {
    std::lock_guard lock(shard.mutex);
    shard.texts.erase(shared);  // by identity: not a fresh copy of the same text
  }
  shared->~Shared();
  ::operator delete(shared);
}

// ---- Routing keys ----

// The first key of a sub-chunk, by which a lookup in a wide map picks its way down. Held inline up
// to 15 bytes (room keys, user names), so that the inner chunks of a wide map route a lookup
// without reading a shared text at each comparison; longer ones hold their Key. One per sub-chunk:
// the extra word costs a wide map nothing that counts.
class ChildMap::RouteKey {
 public:
  static constexpr size_t kInline = 15;

  RouteKey() { std::fill(bytes_, bytes_ + sizeof bytes_, 0); }
  explicit RouteKey(const Key& key) {
    std::string_view text = key.view();
    if (text.size() <= kInline) {
      std::copy(text.begin(), text.end(), bytes_);
      std::fill(bytes_ + text.size(), bytes_ + kInline, 0);
      bytes_[kInline] = static_cast<unsigned char>(text.size());
    } else {
      new (bytes_) Key(key);
      bytes_[kInline] = kLong;
    }
  }
  RouteKey(const RouteKey& other) {
    if (other.isLong()) {
      new (bytes_) Key(other.longKey());
      bytes_[kInline] = kLong;
    } else {
      std::copy(other.bytes_, other.bytes_ + sizeof bytes_, bytes_);
    }
  }
  RouteKey& operator=(const RouteKey& other) {
    if (this != &other) {
      this->~RouteKey();
      new (this) RouteKey(other);
    }
    return *this;
  }
  ~RouteKey() {
    if (isLong()) std::destroy_at(&longKey());
  }
  std::string_view view() const {
    if (isLong()) return longKey().view();
    return {reinterpret_cast<const char*>(bytes_), bytes_[kInline]};
  }

 private:
  static constexpr unsigned char kLong = 0xff;
  bool isLong() const { return bytes_[kInline] == kLong; }
  const Key& longKey() const { return *std::launder(reinterpret_cast<const Key*>(bytes_)); }
  Key& longKey() { return *std::launder(reinterpret_cast<Key*>(bytes_)); }
  alignas(Key) unsigned char bytes_[16];
};

// ---- Chunks ----

// A leaf chunk holds entries; an inner chunk holds the number of entries below it, its sub-chunks
// and the first key of each, by which a lookup picks the sub-chunk that may hold a key. Chunks
// never change after construction. One allocation: the node header (a chunk is a record node:
// the root chunk of a map is the node of its record, so a record costs no allocation besides its
// chunks), then the entries, or the count, the sub-chunks and their first keys.
struct ChildMap::Chunk : Node {
  Chunk(bool leaf, size_t width) : Node(Type::Record) {
    leaf_ = leaf;
    width_ = static_cast<uint16_t>(width);
  }

  static size_t bytes(bool leaf, size_t width) {
    return sizeof(Chunk) + (leaf ? width * sizeof(Entry) : sizeof(uint64_t) + width * (sizeof(ChunkPtr) + sizeof(RouteKey)));
  }
  bool isLeaf() const { return leaf_; }
  size_t width() const { return width_; }
  size_t total() const { return leaf_ ? width_ : *totalSlot(); }
  const uint64_t* totalSlot() const { return reinterpret_cast<const uint64_t*>(this + 1); }
  const Entry* entries() const { return reinterpret_cast<const Entry*>(this + 1); }
  const ChunkPtr* kids() const { return reinterpret_cast<const ChunkPtr*>(totalSlot() + 1); }
  const RouteKey* firsts() const { return reinterpret_cast<const RouteKey*>(kids() + width_); }
  RouteKey firstKey() const { return leaf_ ? RouteKey(entries()[0].key) : firsts()[0]; }
  // The sub-chunk whose range holds key: the last one whose first key is not above it.
  size_t route(std::string_view key) const {
    const RouteKey* f = firsts();
    auto it = std::upper_bound(f, f + width_, key,
                               [](std::string_view k, const RouteKey& first) { return compareKeys(k, first.view()) < 0; });
    return it == f ? 0 : static_cast<size_t>(it - f) - 1;
  }
  size_t lowerBound(std::string_view key) const {
    const Entry* e = entries();
    auto it = std::lower_bound(e, e + width_, key, [](const Entry& entry, std::string_view k) { return compareKeys(entry.key, k) < 0; });
    return static_cast<size_t>(it - e);
  }
};

static_assert(sizeof(Key) == 8 && sizeof(ChildMap::Entry) == 16, "an entry is a key word and a node pointer");

void ChildMap::destroyChunk(const Node* node) noexcept {
  auto* c = const_cast<Chunk*>(static_cast<const Chunk*>(node));
  if (c->isLeaf()) {
    for (size_t i = 0; i < c->width(); ++i) std::destroy_at(&c->entries()[i]);
  } else {
    for (size_t i = 0; i < c->width(); ++i) {
      std::destroy_at(&c->kids()[i]);
      std::destroy_at(&c->firsts()[i]);
    }
  }
  c->~Chunk();
  ::operator delete(c);
}

ChildMap ChildMap::of(ChunkPtr root) { return ChildMap(NodePtr(root.detach(), /*add_ref=*/false)); }
const ChildMap::Chunk* ChildMap::root() const { return static_cast<const Chunk*>(root_.get()); }
size_t ChildMap::size() const { return root_ ? root()->total() : 0; }

// Builds a chunk in place, at its final width, filled in order: an update copies each entry it
// keeps once, into the chunk that keeps it.
class ChildMap::Builder {
 public:
  Builder(bool leaf, size_t width) {
    assert(width > 0 && width <= 2 * kChunk);
    chunk_ = new (::operator new(Chunk::bytes(leaf, width))) Chunk(leaf, width);
  }
  template <class E>
  void entry(E&& e) {
    new (const_cast<Entry*>(chunk_->entries()) + filled_++) Entry(std::forward<E>(e));
  }
  template <class K, class R>
  void kid(K&& kid, R&& first) {
    total_ += kid->total();
    new (const_cast<ChunkPtr*>(chunk_->kids()) + filled_) ChunkPtr(std::forward<K>(kid));
    new (const_cast<RouteKey*>(chunk_->firsts()) + filled_) RouteKey(std::forward<R>(first));
    ++filled_;
  }
  ChunkPtr done() {
    assert(filled_ == chunk_->width());
    if (!chunk_->isLeaf()) *const_cast<uint64_t*>(chunk_->totalSlot()) = total_;
    return ChunkPtr(chunk_);
  }

 private:
  Chunk* chunk_;
  size_t filled_ = 0;
  uint64_t total_ = 0;
};

// A chunk being built: plain vectors, frozen into one allocation when done.
struct ChildMap::Draft {
  bool leaf = true;
  std::vector<Entry> entries;
  std::vector<ChunkPtr> kids;
  std::vector<RouteKey> firsts;

  size_t width() const { return leaf ? entries.size() : kids.size(); }
};

ChildMap::ChunkPtr ChildMap::freeze(Draft&& d) {
  const size_t n = d.width();
  Builder b(d.leaf, n);
  for (size_t i = 0; i < n; ++i) {
    if (d.leaf) b.entry(std::move(d.entries[i]));
    else b.kid(std::move(d.kids[i]), std::move(d.firsts[i]));
  }
  return b.done();
}

ChildMap::Draft ChildMap::thaw(const Chunk& c) {
  Draft d;
  d.leaf = c.isLeaf();
  if (d.leaf) {
    d.entries.reserve(c.width() + 1);
    d.entries.assign(c.entries(), c.entries() + c.width());
  } else {
    d.kids.reserve(c.width() + 1);
    d.firsts.reserve(c.width() + 1);
    d.kids.assign(c.kids(), c.kids() + c.width());
    d.firsts.assign(c.firsts(), c.firsts() + c.width());
  }
  return d;
}

const ChildMap::Entry* ChildMap::lookup(const Chunk* c, std::string_view key) {
  if (!c) return nullptr;
  while (!c->isLeaf()) c = c->kids()[c->route(key)].get();
  size_t i = c->lowerBound(key);
  if (i < c->width() && c->entries()[i].key == key) return &c->entries()[i];
  return nullptr;
}

const ChildMap::Entry* ChildMap::findEntry(std::string_view key) const { return lookup(root(), key); }

NodePtr ChildMap::find(std::string_view key) const {
  const Entry* e = findEntry(key);
  return e ? e->node : nullptr;
}

NodePtr ChildMap::childOf(const Node& record, std::string_view key) {
  const Entry* e = lookup(static_cast<const Chunk*>(&record), key);
  return e ? e->node : nullptr;
}

// One chunk, or two when it grew wider than kChunk.
struct ChildMap::Parts {
  ChunkPtr first, second;
};

ChildMap::Parts ChildMap::splitIfWide(Draft&& c) {
  Parts out;
  if (c.width() <= kChunk) {
    out.first = freeze(std::move(c));
    return out;
  }
  Draft right;
  right.leaf = c.leaf;
  size_t half = c.width() / 2;
  if (c.leaf) {
    right.entries.assign(std::make_move_iterator(c.entries.begin() + static_cast<ptrdiff_t>(half)),
                         std::make_move_iterator(c.entries.end()));
    c.entries.resize(half);
  } else {
    right.kids.assign(c.kids.begin() + static_cast<ptrdiff_t>(half), c.kids.end());
    right.firsts.assign(c.firsts.begin() + static_cast<ptrdiff_t>(half), c.firsts.end());
    c.kids.resize(half);
    c.firsts.resize(half);
  }
  out.first = freeze(std::move(c));
  out.second = freeze(std::move(right));
  return out;
}

ChildMap ChildMap::set(std::string_view key, NodePtr node) const {
  assert(node);
  // Returns the one or two chunks that replace c.
  auto insert = [&](auto& self, const Chunk& c) -> Parts {
    const size_t width = c.width();
    if (c.isLeaf()) {
      size_t i = c.lowerBound(key);
      bool replace = i < width && c.entries()[i].key == key;
      if (replace || width < kChunk) {
        Builder b(true, width + (replace ? 0 : 1));
        for (size_t k = 0; k < i; ++k) b.entry(c.entries()[k]);
        b.entry(Entry{replace ? c.entries()[i].key : Key(key), std::move(node)});
        for (size_t k = i + (replace ? 1 : 0); k < width; ++k) b.entry(c.entries()[k]);
        return Parts{b.done(), nullptr};
      }
      Draft copy = thaw(c);
      copy.entries.insert(copy.entries.begin() + static_cast<ptrdiff_t>(i), Entry{Key(key), std::move(node)});
      return splitIfWide(std::move(copy));
    }
    size_t i = c.route(key);
    Parts sub = self(self, *c.kids()[i]);
    if (!sub.second || width < kChunk) {
      Builder b(false, width + (sub.second ? 1 : 0));
      for (size_t k = 0; k < width; ++k) {
        if (k != i) {
          b.kid(c.kids()[k], c.firsts()[k]);
          continue;
        }
        b.kid(sub.first, sub.first->firstKey());
        if (sub.second) b.kid(sub.second, sub.second->firstKey());
      }
      return Parts{b.done(), nullptr};
    }
    Draft copy = thaw(c);
    copy.kids[i] = sub.first;
    copy.firsts[i] = sub.first->firstKey();
    copy.kids.insert(copy.kids.begin() + static_cast<ptrdiff_t>(i) + 1, sub.second);
    copy.firsts.insert(copy.firsts.begin() + static_cast<ptrdiff_t>(i) + 1, sub.second->firstKey());
    return splitIfWide(std::move(copy));
  };
  if (!root_) {
    Draft leaf;
    leaf.entries.push_back(Entry{Key(key), std::move(node)});
    return of(freeze(std::move(leaf)));
  }
  Parts parts = insert(insert, *root());
  ChunkPtr root = parts.first;
  if (parts.second) {
    Draft top;
    top.leaf = false;
    for (auto* p : {&parts.first, &parts.second}) {
      top.firsts.push_back((*p)->firstKey());
      top.kids.push_back(*p);
    }
    root = freeze(std::move(top));
  }
  return of(std::move(root));
}

ChildMap ChildMap::erase(std::string_view key) const {
  if (!root_) return *this;
  // Returns c itself when key is absent, null when c ends up empty.
  auto drop = [&](auto& self, const ChunkPtr& c) -> ChunkPtr {
    const size_t width = c->width();
    if (c->isLeaf()) {
      size_t i = c->lowerBound(key);
      if (i >= width || c->entries()[i].key != key) return c;
      if (width == 1) return nullptr;
      Builder b(true, width - 1);
      for (size_t k = 0; k < width; ++k)
        if (k != i) b.entry(c->entries()[k]);
      return b.done();
    }
    size_t i = c->route(key);
    ChunkPtr sub = self(self, c->kids()[i]);
    if (sub == c->kids()[i]) return c;
    if (!sub && width == 1) return nullptr;
    Builder b(false, width - (sub ? 0 : 1));
    for (size_t k = 0; k < width; ++k) {
      if (k != i) b.kid(c->kids()[k], c->firsts()[k]);
      else if (sub) b.kid(sub, sub->firstKey());
    }
    return b.done();
  };
  ChunkPtr root = drop(drop, ChunkPtr(this->root()));
  if (root.get() == this->root()) return *this;
  while (root && !root->isLeaf() && root->width() == 1) root = root->kids()[0];
  return of(std::move(root));
}

ChildMap ChildMap::setMany(std::vector<Entry> changes) const {
  if (!root_ || !root()->isLeaf() || root()->width() + changes.size() > kChunk) {
    ChildMap out = *this;
    for (auto& c : changes) out = c.node ? out.set(c.key, std::move(c.node)) : out.erase(c.key);
    return out;
  }
  // One leaf: merge the two sorted lists, noting each entry's source, then build the new chunk in
  // place at the width the merge found.
  struct Step {
    const Entry* old;  // kept as it is, or (with change) the entry the change replaces
    Entry* change;
  };
  std::array<Step, 2 * kChunk> steps;
  size_t n = 0;
  const Entry* old = root()->entries();
  const size_t oldSize = root()->width();
  size_t i = 0, j = 0;
  while (i < oldSize || j < changes.size()) {
    std::strong_ordering c = i == oldSize             ? std::strong_ordering::greater
                             : j == changes.size() ? std::strong_ordering::less
                                                   : compareKeys(old[i].key, changes[j].key);
    if (c < 0) {
      steps[n++] = {&old[i++], nullptr};
    } else {
      if (changes[j].node) steps[n++] = {c == 0 ? &old[i] : nullptr, &changes[j]};
      ++j;
      if (c == 0) ++i;
    }
  }
  if (n == 0) return ChildMap();
  Builder b(true, n);
  for (size_t k = 0; k < n; ++k) {
    const Step& step = steps[k];
    if (!step.change) {
      b.entry(*step.old);
      continue;
    }
    // A key already there keeps its Key: a long one is not looked up again.
    if (step.old) step.change->key = step.old->key;
    b.entry(std::move(*step.change));
  }
  return of(b.done());
}

ChildMap ChildMap::fromSorted(std::vector<Entry> entries) {
  if (entries.empty()) return ChildMap();
  std::vector<ChunkPtr> level;
  for (size_t i = 0; i < entries.size(); i += kChunk) {
    Draft leaf;
    size_t end = std::min(entries.size(), i + kChunk);
    leaf.entries.assign(std::make_move_iterator(entries.begin() + static_cast<ptrdiff_t>(i)),
                        std::make_move_iterator(entries.begin() + static_cast<ptrdiff_t>(end)));
    level.push_back(freeze(std::move(leaf)));
  }
  while (level.size() > 1) {
    std::vector<ChunkPtr> up;
    for (size_t i = 0; i < level.size(); i += kChunk) {
      Draft inner;
      inner.leaf = false;
      for (size_t k = i; k < std::min(level.size(), i + kChunk); ++k) {
        inner.firsts.push_back(level[k]->firstKey());
        inner.kids.push_back(level[k]);
      }
      up.push_back(freeze(std::move(inner)));
    }
    level = std::move(up);
  }
  return of(std::move(level[0]));
}

// Iteration: a stack of (chunk, index) from the root down to the current leaf entry; empty at end.

void ChildMap::Iterator::descend() {
  while (!stack_.empty() && !stack_.back().first->isLeaf()) {
    const Chunk* c = stack_.back().first;
    stack_.emplace_back(c->kids()[stack_.back().second].get(), 0);
  }
}

const ChildMap::Entry& ChildMap::Iterator::operator*() const {
  return stack_.back().first->entries()[stack_.back().second];
}

ChildMap::Iterator& ChildMap::Iterator::operator++() {
  ++stack_.back().second;
  while (!stack_.empty() && stack_.back().second >= stack_.back().first->width()) {
    stack_.pop_back();
    if (!stack_.empty()) ++stack_.back().second;
  }
  descend();
  return *this;
}

bool ChildMap::Iterator::operator==(const Iterator& other) const {
  if (stack_.empty() || other.stack_.empty()) return stack_.empty() == other.stack_.empty();
  return stack_.back() == other.stack_.back();
}

const void* ChildMap::Iterator::chunkId() const { return stack_.empty() ? nullptr : stack_.back().first; }
size_t ChildMap::Iterator::indexInChunk() const { return stack_.empty() ? 0 : stack_.back().second; }

void ChildMap::Iterator::skipChunk() {
  if (stack_.empty()) return;
  stack_.back().second = stack_.back().first->width() - 1;
  ++*this;
}

ChildMap::Iterator ChildMap::begin() const {
  Iterator it;
  if (root_) {
    it.stack_.emplace_back(root(), 0);
    it.descend();
  }
  return it;
}

ChildMap::Iterator ChildMap::end() const { return Iterator(); }

}  // namespace tarvola::db
