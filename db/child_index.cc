/*
 * Keeps the children of one node in order and reports which rows enter or leave a window over the
 * first of them. Several windows can share one ChildIndex: the index does the ordering once per
 * write, and each window compares the generation counter to learn whether anything changed. The
 * index must therefore be updated before its windows, and must outlive them.
 */
#include "db/child_index.h"

#include <algorithm>
#include <unordered_set>

namespace tarvola::db {

ChildIndex::ChildIndex(Path path, Path orderBy) : order_(std::move(path), std::move(orderBy), 1) {}

void ChildIndex::reset(const NodePtr& root) {
  order_.reset(root);
  parent_ = nodeAt(root, order_.path());
  ++generation_;
}

bool ChildIndex::update(const NodePtr& newRoot, std::span<const Path> changed) {
  NodePtr now = nodeAt(newRoot, order_.path());
  // The tree is persistent: a node that no update touched is the same node.
  if (now == parent_) return false;
  order_.update(newRoot, changed);
  parent_ = std::move(now);
  ++generation_;
  return true;
}

// A limit of 0 is treated as 1.
IndexedWindow::IndexedWindow(const ChildIndex& index, size_t limit)
    : index_(index), limit_(limit == 0 ? 1 : limit), seen_(index.generation()) {
  for (const Child& row : index_.first(limit_)) shown_.push_back(row.key);
}

QueryWindow::Events IndexedWindow::update(const NodePtr&, std::span<const Path>) {
  if (index_.generation() == seen_) return {};
  seen_ = index_.generation();
  std::vector<Child> now = index_.first(limit_);
  // Most writes move a row that is not shown, or one that stays in its place: the same rows.
  if (now.size() == shown_.size() &&
      std::equal(now.begin(), now.end(), shown_.begin(), [](const Child& a, const std::string& b) { return a.key == b; })) {
    return {};
  }
  std::unordered_set<std::string> was(shown_.begin(), shown_.end());
  std::unordered_set<std::string> is;
  is.reserve(now.size());
  // A row that stays in the window but changes place gives no event. With a limit of 2 and k1, k2
  // shown, a new first row k3 is reported as added and k2 as removed.
  Events events;
  for (Child& row : now) {
    is.insert(row.key);
    if (!was.count(row.key)) events.added.push_back(row);
  }
  for (const std::string& key : shown_)
    if (!is.count(key)) events.removed.push_back(key);
  shown_.clear();
  for (const Child& row : now) shown_.push_back(row.key);
  return events;
}

std::vector<QueryWindow::Child> IndexedWindow::window() const {
  std::vector<Child> out;
  out.reserve(shown_.size());
  const NodePtr& parent = index_.parent();
  for (const std::string& key : shown_) out.push_back(Child{key, parent ? parent->child(key) : nullptr});
  return out;
}

}  // namespace tarvola::db
