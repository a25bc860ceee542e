#include "db/child_map.h"

#include <algorithm>
#include <cassert>

#include "db/path.h"

namespace tarvola::db {

// A leaf chunk holds entries; an inner chunk holds sub-chunks and the first key of each, by which
// a lookup picks the sub-chunk that may hold a key. Chunks never change after construction.
struct ChildMap::Chunk {
  bool leaf = true;
  std::vector<Entry> entries;
  std::vector<ChunkPtr> kids;
  std::vector<std::string> firsts;

  size_t width() const { return leaf ? entries.size() : kids.size(); }
  const std::string& firstKey() const { return leaf ? entries.front().key : firsts.front(); }
  // The sub-chunk whose range holds key: the last one whose first key is not above it.
  size_t route(std::string_view key) const {
    auto it = std::upper_bound(firsts.begin(), firsts.end(), key,
                               [](std::string_view k, const std::string& f) { return compareKeys(k, f) < 0; });
    return it == firsts.begin() ? 0 : static_cast<size_t>(it - firsts.begin()) - 1;
  }
  size_t lowerBound(std::string_view key) const {
    auto it = std::lower_bound(entries.begin(), entries.end(), key,
                               [](const Entry& e, std::string_view k) { return compareKeys(e.key, k) < 0; });
    return static_cast<size_t>(it - entries.begin());
  }
};

NodePtr ChildMap::find(std::string_view key) const {
  const Chunk* c = root_.get();
  if (!c) return nullptr;
  while (!c->leaf) c = c->kids[c->route(key)].get();
  size_t i = c->lowerBound(key);
  if (i < c->entries.size() && c->entries[i].key == key) return c->entries[i].node;
  return nullptr;
}

namespace {

// One chunk, or two when it grew wider than limit.
template <class Ptr>
struct Parts {
  Ptr first, second;
};

template <class ChunkT, class Ptr>
Parts<Ptr> splitIfWide(ChunkT&& c, size_t limit) {
  Parts<Ptr> out;
  if (c.width() <= limit) {
    out.first = std::make_shared<const std::decay_t<ChunkT>>(std::move(c));
    return out;
  }
  std::decay_t<ChunkT> right;
  right.leaf = c.leaf;
  size_t half = c.width() / 2;
  if (c.leaf) {
    right.entries.assign(std::make_move_iterator(c.entries.begin() + half), std::make_move_iterator(c.entries.end()));
    c.entries.resize(half);
  } else {
    right.kids.assign(c.kids.begin() + half, c.kids.end());
    right.firsts.assign(c.firsts.begin() + half, c.firsts.end());
    c.kids.resize(half);
    c.firsts.resize(half);
  }
  out.first = std::make_shared<const std::decay_t<ChunkT>>(std::move(c));
  out.second = std::make_shared<const std::decay_t<ChunkT>>(std::move(right));
  return out;
}

}  // namespace

ChildMap ChildMap::set(std::string_view key, NodePtr node) const {
  assert(node);
  bool inserted = false;
  // Returns the one or two chunks that replace c.
  auto insert = [&](auto& self, const Chunk& c) -> Parts<ChunkPtr> {
    Chunk copy;
    copy.leaf = c.leaf;
    if (c.leaf) {
      size_t i = c.lowerBound(key);
      bool replace = i < c.entries.size() && c.entries[i].key == key;
      copy.entries.reserve(c.entries.size() + (replace ? 0 : 1));
      copy.entries.insert(copy.entries.end(), c.entries.begin(), c.entries.begin() + static_cast<ptrdiff_t>(i));
      copy.entries.push_back(Entry{std::string(key), std::move(node)});
      copy.entries.insert(copy.entries.end(), c.entries.begin() + static_cast<ptrdiff_t>(i + (replace ? 1 : 0)),
                          c.entries.end());
      inserted = !replace;
    } else {
      size_t i = c.route(key);
      Parts<ChunkPtr> sub = self(self, *c.kids[i]);
      copy.kids.reserve(c.kids.size() + 1);
      copy.firsts.reserve(c.kids.size() + 1);
      copy.kids = c.kids;
      copy.firsts = c.firsts;
      copy.kids[i] = sub.first;
      copy.firsts[i] = sub.first->firstKey();
      if (sub.second) {
        copy.kids.insert(copy.kids.begin() + static_cast<ptrdiff_t>(i) + 1, sub.second);
        copy.firsts.insert(copy.firsts.begin() + static_cast<ptrdiff_t>(i) + 1, sub.second->firstKey());
      }
    }
    return splitIfWide<Chunk, ChunkPtr>(std::move(copy), kChunk);
  };
  if (!root_) {
    auto leaf = std::make_shared<Chunk>();
    leaf->entries.push_back(Entry{std::string(key), std::move(node)});
    return ChildMap(std::move(leaf), 1);
  }
  Parts<ChunkPtr> parts = insert(insert, *root_);
  ChunkPtr root = parts.first;
  if (parts.second) {
    auto top = std::make_shared<Chunk>();
    top->leaf = false;
    for (auto* p : {&parts.first, &parts.second}) {
      top->firsts.push_back((*p)->firstKey());
      top->kids.push_back(*p);
    }
    root = std::move(top);
  }
  return ChildMap(std::move(root), size_ + (inserted ? 1 : 0));
}

ChildMap ChildMap::erase(std::string_view key) const {
  if (!root_) return *this;
  // Returns c itself when key is absent, null when c ends up empty.
  auto drop = [&](auto& self, const ChunkPtr& c) -> ChunkPtr {
    if (c->leaf) {
      size_t i = c->lowerBound(key);
      if (i >= c->entries.size() || c->entries[i].key != key) return c;
      if (c->entries.size() == 1) return nullptr;
      auto copy = std::make_shared<Chunk>();
      copy->entries.reserve(c->entries.size() - 1);
      for (size_t k = 0; k < c->entries.size(); ++k)
        if (k != i) copy->entries.push_back(c->entries[k]);
      return copy;
    }
    size_t i = c->route(key);
    ChunkPtr sub = self(self, c->kids[i]);
    if (sub == c->kids[i]) return c;
    auto copy = std::make_shared<Chunk>(*c);
    if (!sub) {
      copy->kids.erase(copy->kids.begin() + static_cast<ptrdiff_t>(i));
      copy->firsts.erase(copy->firsts.begin() + static_cast<ptrdiff_t>(i));
      if (copy->kids.empty()) return nullptr;
    } else {
      copy->kids[i] = sub;
      copy->firsts[i] = sub->firstKey();
    }
    return copy;
  };
  ChunkPtr root = drop(drop, root_);
  if (root == root_) return *this;
  while (root && !root->leaf && root->kids.size() == 1) root = root->kids[0];
  return ChildMap(std::move(root), size_ - 1);
}

ChildMap ChildMap::setMany(std::vector<Entry> changes) const {
  if (!root_ || !root_->leaf || root_->entries.size() + changes.size() > kChunk) {
    ChildMap out = *this;
    for (auto& c : changes) out = c.node ? out.set(c.key, std::move(c.node)) : out.erase(c.key);
    return out;
  }
  // One leaf: merge the two sorted lists into one new chunk.
  auto leaf = std::make_shared<Chunk>();
  leaf->entries.reserve(root_->entries.size() + changes.size());
  const auto& old = root_->entries;
  size_t i = 0, j = 0;
  while (i < old.size() || j < changes.size()) {
    std::strong_ordering c = i == old.size()       ? std::strong_ordering::greater
                             : j == changes.size() ? std::strong_ordering::less
                                                   : compareKeys(old[i].key, changes[j].key);
    if (c < 0) {
      leaf->entries.push_back(old[i++]);
    } else {
      if (changes[j].node) leaf->entries.push_back(std::move(changes[j]));
      ++j;
      if (c == 0) ++i;
    }
  }
  size_t n = leaf->entries.size();
  if (n == 0) return ChildMap();
  return ChildMap(std::move(leaf), n);
}

ChildMap ChildMap::fromSorted(std::vector<Entry> entries) {
  if (entries.empty()) return ChildMap();
  size_t total = entries.size();
  std::vector<ChunkPtr> level;
  for (size_t i = 0; i < entries.size(); i += kChunk) {
    auto leaf = std::make_shared<Chunk>();
    size_t end = std::min(entries.size(), i + kChunk);
    leaf->entries.assign(std::make_move_iterator(entries.begin() + static_cast<ptrdiff_t>(i)),
                         std::make_move_iterator(entries.begin() + static_cast<ptrdiff_t>(end)));
    level.push_back(std::move(leaf));
  }
  while (level.size() > 1) {
    std::vector<ChunkPtr> up;
    for (size_t i = 0; i < level.size(); i += kChunk) {
      auto inner = std::make_shared<Chunk>();
      inner->leaf = false;
      for (size_t k = i; k < std::min(level.size(), i + kChunk); ++k) {
        inner->firsts.push_back(level[k]->firstKey());
        inner->kids.push_back(level[k]);
      }
      up.push_back(std::move(inner));
    }
    level = std::move(up);
  }
  return ChildMap(std::move(level[0]), total);
}

// Iteration: a stack of (chunk, index) from the root down to the current leaf entry; empty at end.

void ChildMap::Iterator::descend() {
  while (!stack_.empty() && !stack_.back().first->leaf) {
    const Chunk* c = stack_.back().first;
    stack_.emplace_back(c->kids[stack_.back().second].get(), 0);
  }
}

const ChildMap::Entry& ChildMap::Iterator::operator*() const {
  return stack_.back().first->entries[stack_.back().second];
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
    it.stack_.emplace_back(root_.get(), 0);
    it.descend();
  }
  return it;
}

ChildMap::Iterator ChildMap::end() const { return Iterator(); }

}  // namespace tarvola::db
