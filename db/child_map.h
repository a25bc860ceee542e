#pragma once
// ChildMap: the children of a record, an immutable sorted map from key to node.
//
// Records can be small (a player entry of 7 keys) or wide (10,000 rooms under "stanza"), and every
// update copies the maps along the path it changes. A flat vector would make an update of one room
// copy all 10,000 entries of "stanza"; so the map is a persistent B+ tree of chunks of at most
// kChunk entries: set() and erase() copy only the chunks on the way to the key (one chunk for a
// small record, log32(n) chunks for a wide one) and share every other chunk with the old map.
// Deleting never merges chunks; an emptied chunk disappears. Iteration is in compareKeys() order.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarvola::db {

class Node;
using NodePtr = std::shared_ptr<const Node>;

class ChildMap {
  struct Chunk;
  using ChunkPtr = std::shared_ptr<const Chunk>;

 public:
  static constexpr size_t kChunk = 32;

  struct Entry {
    std::string key;
    NodePtr node;
  };

  ChildMap() = default;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // The child under key, null when absent.
  NodePtr find(std::string_view key) const;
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
  ChildMap(ChunkPtr root, size_t size) : root_(std::move(root)), size_(size) {}

  ChunkPtr root_;
  size_t size_ = 0;
};

}  // namespace tarvola::db
