#pragma once
// ChildMap: the children of a record, an immutable sorted map from key to node.
//
// Records can be small (a player entry of 7 keys) or wide (10,000 rooms under "stanza"), and every
// update copies the maps along the path it changes. A flat vector would make an update of one room
// copy all 10,000 entries of "stanza"; so the map is a persistent B+ tree of chunks of at most
// kChunk entries: set() and erase() copy only the chunks on the way to the key (one chunk for a
// small record, log32(n) chunks for a wide one) and share every other chunk with the old map.
// Deleting never merges chunks; an emptied chunk disappears. Iteration is in compareKeys() order.
// A chunk is a node of type Record: the map of a record is its node, so a map is one pointer.
//
// Memory: a record of the game is mostly small records of short keys and small leaves, so an entry
// is two words: the key (held inline up to 7 bytes, else a pointer to one shared copy of its text)
// and the node (a pointer whose count lives in the node). A chunk is one allocation with its
// entries inline.
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <boost/smart_ptr/intrusive_ptr.hpp>

namespace tarvola::db {

class Node;
// The count is in the node (Node::refs_); a pointer is one word. Defined in db/node.h.
inline void intrusive_ptr_add_ref(const Node* node) noexcept;
inline void intrusive_ptr_release(const Node* node) noexcept;
using NodePtr = boost::intrusive_ptr<const Node>;

// A key of a record: one word. Keys of up to 7 bytes (most field names the app writes: "stato",
// "pls", "cMan", array indexes, card codes) are held in the word itself, so copying one copies a
// word. A longer one (user names, room keys) points to the one copy of its text that every equal
// key shares, interned in a table for all trees and threads: up to 32 bytes a text is kept for the
// life of the process (within a budget), so copying the key copies a word; longer texts (and those
// past the budget) are counted and freed with the last key that holds them.
class Key {
 public:
  static constexpr size_t kInline = 7;

  Key() noexcept : word_(kEmpty) {}
  Key(std::string_view text);  // NOLINT: a key is its text
  Key(const std::string& text) : Key(std::string_view(text)) {}  // NOLINT
  Key(const char* text) : Key(std::string_view(text)) {}        // NOLINT
  Key(const Key& other) noexcept : word_(other.word_) { retain(); }
  Key(Key&& other) noexcept : word_(other.word_) { other.word_ = kEmpty; }
  Key& operator=(const Key& other) noexcept {
    Key copy(other);
    std::swap(word_, copy.word_);
    return *this;
  }
  Key& operator=(Key&& other) noexcept {
    std::swap(word_, other.word_);
    return *this;
  }
  ~Key() { release(); }

  std::string_view view() const noexcept {
    if (isInline()) return {reinterpret_cast<const char*>(&word_) + 1, static_cast<size_t>((word_ & 0xff) >> 1)};
    return shared()->text();
  }
  operator std::string_view() const noexcept { return view(); }  // NOLINT
  operator std::string() const { return std::string(view()); }   // NOLINT
  std::string str() const { return std::string(view()); }
  size_t size() const noexcept { return view().size(); }
  bool empty() const noexcept { return view().empty(); }
  // True when the text is held in the key (no shared copy).
  bool isInline() const noexcept { return (word_ & kInlineTag) != 0; }
  // True when the key's text is counted (and freed with its last key); false when it is held in
  // the key or kept for the process.
  bool isCounted() const noexcept { return (word_ & (kInlineTag | kKept)) == 0; }

  // Equal words are equal keys; an inline key's word is its whole text, and two shared keys of one
  // text are one pointer but for a moment while its last holder frees it.
  friend bool operator==(const Key& a, const Key& b) noexcept {
    return a.word_ == b.word_ || (!a.isInline() && !b.isInline() && a.view() == b.view());
  }
  friend bool operator==(const Key& a, std::string_view b) noexcept { return a.view() == b; }
  friend bool operator==(const Key& a, const std::string& b) noexcept { return a.view() == b; }
  friend bool operator==(const Key& a, const char* b) noexcept { return a.view() == b; }

 private:
  // The text of a long key, shared by every equal key: its count, its length, then its bytes.
  struct Shared {
    std::atomic<uint32_t> refs;
    uint32_t size;
    std::string_view text() const { return {reinterpret_cast<const char*>(this + 1), size}; }
  };
  // Inline: the low byte is (length << 1) | kInlineTag and the text follows in the next seven
  // bytes (the word is little-endian), unused bytes zero. Shared: the pointer to the Shared text
  // (8-aligned, so its low three bits are free), with kKept set when the text is kept.
  static constexpr uint64_t kInlineTag = 1, kKept = 2, kTags = 7;
  static constexpr uint64_t kEmpty = kInlineTag;
  static constexpr uint32_t kKeptCount = 0xffffffff;  // a kept text's count: never counted
  Shared* shared() const noexcept { return reinterpret_cast<Shared*>(word_ & ~kTags); }
  void retain() const noexcept {
    if (isCounted()) shared()->refs.fetch_add(1, std::memory_order_relaxed);
  }
  void release() noexcept {
    if (isCounted() && shared()->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) freeShared(shared());
  }
  static void freeShared(Shared* shared) noexcept;
  uint64_t word_;
};

class ChildMap {
  struct Chunk;
  using ChunkPtr = boost::intrusive_ptr<const Chunk>;

 public:
  static constexpr size_t kChunk = 32;

  struct Entry {
    Key key;
    NodePtr node;
  };

  ChildMap() = default;

  size_t size() const;
  bool empty() const { return !root_; }

  // The child under key, null when absent.
  NodePtr find(std::string_view key) const;
  // The entry of key, null when absent: its key can be reused without building it again.
  const Entry* findEntry(std::string_view key) const;
  // A map with key bound to node (REQUIRES: node not null); this map is unchanged.
  ChildMap set(std::string_view key, NodePtr node) const;
  // A map without key (the same map when key is absent).
  ChildMap erase(std::string_view key) const;
  // A map with every entry of changes applied (a null node erases its key). REQUIRES: changes sorted
  // by compareKeys() without duplicates. A map of one chunk is copied once for all the changes.
  ChildMap setMany(std::vector<Entry> changes) const;
  // Builds a map from entries already sorted by compareKeys() with no duplicates and no null nodes.
  static ChildMap fromSorted(std::vector<Entry> entries);

  // Forward iteration in key order. An iterator stays valid while its map lives.
  class Iterator {
   public:
    const Entry& operator*() const;
    const Entry* operator->() const { return &**this; }
    Iterator& operator++();
    bool operator==(const Iterator& other) const;
    // The chunk of entries the iterator is in and its index there; lets a comparison of two maps
    // skip a chunk that both share.
    const void* chunkId() const;
    size_t indexInChunk() const;
    // Moves to the first entry after the current chunk.
    void skipChunk();

   private:
    friend class ChildMap;
    std::vector<std::pair<const Chunk*, size_t>> stack_;  // (chunk, index) from the root down
    void descend();
  };
  Iterator begin() const;
  Iterator end() const;

  // Identity of the storage: equal ids mean equal maps (the reverse does not hold).
  const void* id() const { return root_.get(); }

 private:
  // A record's node is the root chunk of its map (db/node.h).
  friend class Node;
  static void destroyChunk(const Node* node) noexcept;
  static NodePtr childOf(const Node& record, std::string_view key);
  static const Entry* lookup(const Chunk* root, std::string_view key);
  class RouteKey;
  struct Draft;
  struct Parts;
  class Builder;
  static ChunkPtr freeze(Draft&& draft);
  static Parts splitIfWide(Draft&& draft);
  static Draft thaw(const Chunk& chunk);
  static ChildMap of(ChunkPtr root);
  explicit ChildMap(NodePtr root) : root_(std::move(root)) {}
  const Chunk* root() const;

  NodePtr root_;  // the root chunk, a node of type Record; null when empty
};

}  // namespace tarvola::db
