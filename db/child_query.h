#pragma once
// ChildWindow: the ordered, limited child query ("the children of classifica ordered by v, first
// 300") kept up to date incrementally.
//
// Order: by the value of one child (orderBy, a relative path such as "v") of each child: absent
// first, then false, true, numbers ascending (integers and doubles compared by value), strings in
// byte order, records last; ties by the child's key in the fixed key order. The window is the first
// `limit` children in that order.
//
// The window keeps the sort value of every child of the queried node (not only those in the
// window), so that when a child leaves the window the next one can enter without a rescan. An
// update touching k children costs O(k log n + limit); an update at or above the queried node (a
// whole new parent) diffs the old and the new parent, skipping the chunks they share.
//
// A row view (optional) says what the reader may see of each child: the window is ordered and cut
// over what it returns, and a child it returns null for is not a row at all. So a window built for
// one reader depends on nothing that the access rules hide from that reader.
//
// Events: a child enters the window (added) when it is new in the first `limit`, because it was
// added, its value moved it in, or another child left. A child leaves (removed) when it drops out or
// is deleted. A child that changes but stays in the window raises no event.
#include <cstddef>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/node.h"
#include "db/path.h"
#include "db/query_window.h"

namespace tarvola::db {

class ChildWindow final : public QueryWindow {
 public:

  // What the reader may see of the child key (null: nothing). Must depend on key and child alone.
  using RowView = std::function<NodePtr(const std::string& key, const NodePtr& child)>;

  // path: the queried node (absolute); orderBy: the relative path of the sort value; limit >= 1;
  // view: none when the reader sees every child whole.
  ChildWindow(Path path, Path orderBy, size_t limit, RowView view = nullptr);

  const Path& path() const override { return path_; }
  const Path& orderBy() const override { return orderBy_; }
  size_t limit() const override { return limit_; }

  // Starts from a root: every child in the window is reported as added, in order.
  Events reset(const NodePtr& root);
  // Moves to a new root, given the changed paths of the update that produced it (absolute, as
  // UpdateResult::changed; passing more paths than changed is harmless).
  Events update(const NodePtr& newRoot, std::span<const Path> changed) override;

  // The window now, in order.
  std::vector<Child> window() const override;
  // The first n children in order, past the window's limit too (an index's rows, db/child_index.h).
  std::vector<Child> firstChildren(size_t n) const;

 private:
  struct Item {
    // The sort value is kept as a node so that ties and types compare exactly.
    NodePtr sortNode;
    std::string key;
  };
  struct ItemLess {
    bool operator()(const Item& a, const Item& b) const;
  };

  void setChild(const std::string& key, const NodePtr& child);
  std::vector<std::string> windowKeys() const;
  Events diffWindow(const std::vector<std::string>& before) const;

  Path path_;
  Path orderBy_;
  size_t limit_;
  RowView view_;
  NodePtr parent_;
  std::set<Item, ItemLess> order_;
  std::unordered_map<std::string, NodePtr> sortNodes_;  // key -> its current sort value node
};

}  // namespace tarvola::db
