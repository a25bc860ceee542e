#pragma once
// ChildIndex: every child of one node kept ordered by the value of one of its children, for as long
// as the service runs ("classifica by v"), so that an ordered, limited query is answered from the
// index's first rows instead of a scan of every child.
//
// Cost: building it orders every child once (n log n, at start-up); an update touching k children
// costs O(k log n); the first `limit` rows cost O(limit). The order is the one of ChildWindow
// (absent first, then false, true, numbers, strings, records; ties by key), which it reuses.
//
// IndexedWindow: a query's window over an index: the index's first `limit` rows. Building one costs
// O(limit), whatever the number of children; after an update that changed the indexed node, the
// window diffs its rows against the index's new first rows (O(limit)).
//
// An index serves only readers who see every child whole (no access rule hides a row or a value
// below the node): what a row view would hide cannot be ordered once for everybody.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "db/child_query.h"
#include "db/query_window.h"

namespace tarvola::db {

class ChildIndex {
 public:
  // path: the indexed node (absolute); orderBy: the relative path of the sort value.
  ChildIndex(Path path, Path orderBy);

  const Path& path() const { return order_.path(); }
  const Path& orderBy() const { return order_.orderBy(); }

  // Starts from a root (every child ordered once).
  void reset(const NodePtr& root);
  // Moves to a new root, given the changed paths of the update that produced it. Returns true when
  // the indexed node changed (its generation then moves on).
  bool update(const NodePtr& newRoot, std::span<const Path> changed);

  // The first n children in order.
  std::vector<QueryWindow::Child> first(size_t n) const { return order_.firstChildren(n); }
  // The indexed node now (null when absent).
  const NodePtr& parent() const { return parent_; }
  // Counts the changes of the indexed node: equal generations, equal rows.
  uint64_t generation() const { return generation_; }

 private:
  // The window of one row orders every child (ChildWindow keeps the sort value of them all) and
  // costs nothing to cut.
  ChildWindow order_;
  NodePtr parent_;
  uint64_t generation_ = 0;
};

class IndexedWindow final : public QueryWindow {
 public:
  // The index must outlive the window and be updated before it, with the same root.
  IndexedWindow(const ChildIndex& index, size_t limit);

  const Path& path() const override { return index_.path(); }
  const Path& orderBy() const override { return index_.orderBy(); }
  size_t limit() const override { return limit_; }
  Events update(const NodePtr& newRoot, std::span<const Path> changed) override;
  std::vector<Child> window() const override;

 private:
  const ChildIndex& index_;
  size_t limit_;
  std::vector<std::string> shown_;  // the rows' keys, in order
  uint64_t seen_;                   // the index's generation they were cut from
};

}  // namespace tarvola::db
