#pragma once
// SubscriptionIndex: which subscriptions an update may affect, found without looking at the others.
//
// A trie of the subscribed paths. A change at path P affects the subscriptions at P, at every
// ancestor of P (their value contains P) and at every descendant of P (P's new value may replace
// theirs). affected() walks P's names down the trie collecting the first two kinds, then gathers the
// subtree under P: its cost is the path depth plus the number of subscriptions returned.
//
// Descendants are only candidates: writing {"x": 1} at P over {"x": 1, "y": 2} changes P/y but not
// P/x. Callers that need exactness compare the node at the subscription's path in the old and the
// new root (deepEqual, cheap on shared trees).
//
// The index stores opaque ids; it knows nothing of who subscribed or how to deliver.
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/path.h"

namespace tarvola::db {

class SubscriptionIndex {
 public:
  using Id = uint64_t;

  SubscriptionIndex();
  ~SubscriptionIndex();
  SubscriptionIndex(const SubscriptionIndex&) = delete;
  SubscriptionIndex& operator=(const SubscriptionIndex&) = delete;

  // Registers id at path (REQUIRES: id not registered). Several ids may share a path.
  void add(Id id, const Path& path);
  // Unregisters id; returns false when it was not registered.
  bool remove(Id id);
  // The path id was registered at, or null.
  const Path* pathOf(Id id) const;

  // Ids at, above or below any of the changed paths, each once, in ascending order.
  std::vector<Id> affected(std::span<const Path> changed) const;
  // The same into *out (cleared first), reusing its capacity.
  void affected(std::span<const Path> changed, std::vector<Id>* out) const;

  size_t size() const { return paths_.size(); }

 private:
  struct TrieNode;
  std::unique_ptr<TrieNode> root_;
  std::unordered_map<Id, Path> paths_;
};

}  // namespace tarvola::db
