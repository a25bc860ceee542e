/*
 * Ranks the children of one node in a sorted set, and keeps beside it a map from each key to the
 * sort value the set currently files it under. reset() and update() first note the keys in the
 * window, then pass children through setChild(), which changes set and map together, and finally
 * let diffWindow() compare the keys before and after. parent_ must already point at the new parent
 * by then, because the nodes reported as added are read from it.
 */
#include "db/child_query.h"

#include <algorithm>
#include <unordered_set>

namespace tarvola::db {
namespace {

// Integers and doubles share rank 3 so that they are compared by value; false and true get ranks
// of their own, which settles their order without a further test.
int typeRank(const NodePtr& n) {
  if (!n) return 0;
  switch (n->type()) {
    case Node::Type::Bool: return n->boolValue() ? 2 : 1;
    case Node::Type::Int:
    case Node::Type::Double: return 3;
    case Node::Type::String: return 4;
    case Node::Type::Record: return 5;
  }
  return 5;
}

// Orders sort values: absent, false, true, numbers, strings, records (records tie).
int compareSortValues(const NodePtr& a, const NodePtr& b) {
  int ra = typeRank(a), rb = typeRank(b);
  if (ra != rb) return ra < rb ? -1 : 1;
  if (ra == 3) {
    // Two integers are compared as integers, because a double cannot tell apart neighbours above
    // 2^53, such as 9007199254740992 and 9007199254740993.
    if (a->type() == Node::Type::Int && b->type() == Node::Type::Int)
      return a->intValue() < b->intValue() ? -1 : a->intValue() > b->intValue() ? 1 : 0;
    double da = a->type() == Node::Type::Int ? static_cast<double>(a->intValue()) : a->doubleValue();
    double db = b->type() == Node::Type::Int ? static_cast<double>(b->intValue()) : b->doubleValue();
    return da < db ? -1 : da > db ? 1 : 0;
  }
  if (ra == 4) {
    int c = a->stringValue().compare(b->stringValue());
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  return 0;
}

// Calls fn(key) for every key whose child differs between two maps, skipping shared chunks.
template <class Fn>
void forEachDifferentKey(const ChildMap& a, const ChildMap& b, Fn&& fn) {
  auto ia = a.begin(), ib = b.begin();
  while (ia != a.end() || ib != b.end()) {
    if (ia != a.end() && ib != b.end()) {
      // Both iterators must stand at the start of the chunk: skipping from the middle of one side
      // would pass over entries not yet compared with the other.
      if (ia.chunkId() == ib.chunkId() && ia.indexInChunk() == 0 && ib.indexInChunk() == 0) {
        ia.skipChunk();
        ib.skipChunk();
        continue;
      }
      auto c = compareKeys(ia->key, ib->key);
      if (c == 0) {
        // Compares pointers, so an equal value held in a new node is reported too; setChild() then
        // finds the sort value unchanged and does nothing.
        if (ia->node != ib->node) fn(ia->key);
        ++ia;
        ++ib;
      } else if (c < 0) {
        fn(ia->key);
        ++ia;
      } else {
        fn(ib->key);
        ++ib;
      }
    } else if (ia != a.end()) {
      fn(ia->key);
      ++ia;
    } else {
      fn(ib->key);
      ++ib;
    }
  }
}

}  // namespace

bool ChildWindow::ItemLess::operator()(const Item& a, const Item& b) const {
  int c = compareSortValues(a.sortNode, b.sortNode);
  if (c != 0) return c < 0;
  // The key makes the order total: without it the set would take two children with equal sort
  // values for one and drop the second.
  return compareKeys(a.key, b.key) < 0;
}

ChildWindow::ChildWindow(Path path, Path orderBy, size_t limit, RowView view)
    : path_(std::move(path)), orderBy_(std::move(orderBy)), limit_(limit == 0 ? 1 : limit), view_(std::move(view)) {}

void ChildWindow::setChild(const std::string& key, const NodePtr& stored) {
  auto it = sortNodes_.find(key);
  const NodePtr child = stored && view_ ? view_(key, stored) : stored;
  if (!child) {
    if (it != sortNodes_.end()) {
      // The set finds an item by its sort value, so the old value must be read from the map before
      // the map entry goes.
      order_.erase(Item{it->second, key});
      sortNodes_.erase(it);
    }
    return;
  }
  // May be null: a child without the sort value is still a row and ranks first.
  NodePtr sortNode = nodeAt(child, orderBy_);
  if (it != sortNodes_.end()) {
    if (deepEqual(it->second, sortNode)) return;
    order_.erase(Item{it->second, key});
    it->second = sortNode;
  } else {
    sortNodes_.emplace(key, sortNode);
  }
  order_.insert(Item{std::move(sortNode), key});
}

std::vector<std::string> ChildWindow::windowKeys() const {
  std::vector<std::string> keys;
  for (auto it = order_.begin(); it != order_.end() && keys.size() < limit_; ++it) keys.push_back(it->key);
  return keys;
}

// Added keys follow the new window's order and removed keys the old one's; a key in both, even at
// another position, gives no event.
ChildWindow::Events ChildWindow::diffWindow(const std::vector<std::string>& before) const {
  Events events;
  std::vector<std::string> after = windowKeys();
  std::unordered_set<std::string> was(before.begin(), before.end());
  std::unordered_set<std::string> is(after.begin(), after.end());
  for (const auto& key : after)
    if (!was.count(key)) events.added.push_back(Child{key, parent_ ? parent_->child(key) : nullptr});
  for (const auto& key : before)
    if (!is.count(key)) events.removed.push_back(key);
  return events;
}

ChildWindow::Events ChildWindow::reset(const NodePtr& root) {
  // Taken before clearing, so a reset of a window already in use reports just the keys that
  // differ.
  std::vector<std::string> before = windowKeys();
  parent_ = nodeAt(root, path_);
  order_.clear();
  sortNodes_.clear();
  if (parent_)
    for (const auto& e : parent_->children()) setChild(e.key, e.node);
  return diffWindow(before);
}

ChildWindow::Events ChildWindow::update(const NodePtr& newRoot, std::span<const Path> changed) {
  NodePtr newParent = nodeAt(newRoot, path_);
  if (newParent == parent_) return {};
  std::vector<std::string> before = windowKeys();
  bool whole = false;
  std::vector<std::string> keys;
  for (const Path& p : changed) {
    // This test comes first so that a path reaching the next one is longer than path_ and
    // p[path_.size()] exists: {"classifica", "e", "v"} under {"classifica"} gives the key "e".
    if (isPrefix(p, path_)) {
      whole = true;  // the queried node itself was replaced
      break;
    }
    if (isPrefix(path_, p)) keys.push_back(p[path_.size()]);
  }
  NodePtr oldParent = std::move(parent_);
  parent_ = newParent;
  if (whole) {
    static const ChildMap kEmpty;
    const ChildMap& a = oldParent ? oldParent->children() : kEmpty;
    const ChildMap& b = newParent ? newParent->children() : kEmpty;
    forEachDifferentKey(a, b, [&](const std::string& key) { keys.push_back(key); });
  }
  // Values come from the new parent, not from the changed paths, so a repeated or unchanged key
  // does no harm.
  for (const auto& key : keys) setChild(key, newParent ? newParent->child(key) : nullptr);
  return diffWindow(before);
}

std::vector<ChildWindow::Child> ChildWindow::firstChildren(size_t n) const {
  std::vector<Child> out;
  out.reserve(std::min(n, order_.size()));
  for (auto it = order_.begin(); it != order_.end() && out.size() < n; ++it)
    out.push_back(Child{it->key, parent_ ? parent_->child(it->key) : nullptr});
  return out;
}

std::vector<ChildWindow::Child> ChildWindow::window() const {
  std::vector<Child> out;
  for (const auto& key : windowKeys()) out.push_back(Child{key, parent_ ? parent_->child(key) : nullptr});
  return out;
}

}  // namespace tarvola::db
