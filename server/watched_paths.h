#pragma once
// WatchedPaths: which parts of the tree one event loop's subscriptions watch, kept by the hashes of
// their first one or two names, so that the commit step can tell at once whether a commit may
// concern any of them (server/loop_hub.h: a loop that none of its subscriptions would hear from is
// not woken for it). A hash collision only wakes a loop for nothing; no commit that concerns a
// subscription is ever judged foreign.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "db/path.h"

namespace tarvola::server {

// A stable hash of the first `names` names of path (FNV-1a, each name ended by '/'): the same for
// every loop and every run of one build.
uint64_t prefixHash(const db::Path& path, size_t names);

class WatchedPaths {
 public:
  void add(const db::Path& path) { change(path, 1); }
  void remove(const db::Path& path) { change(path, -1); }
  // Whether a commit that changed these paths may concern a subscription.
  bool touches(const std::vector<db::Path>& changed) const;
  bool empty() const { return total_ == 0; }

 private:
  void change(const db::Path& path, int64_t by);
  static void bump(std::unordered_map<uint64_t, int64_t>& counts, uint64_t key, int64_t by);

  int64_t total_ = 0;
  int64_t root_ = 0;                                   // subscriptions at the root
  std::unordered_map<uint64_t, int64_t> whole_;        // at a first-level node: all below it
  std::unordered_map<uint64_t, int64_t> inside_;       // deeper, by their first-level node
  std::unordered_map<uint64_t, int64_t> partitions_;   // deeper, by their first two names
};

}  // namespace tarvola::server
