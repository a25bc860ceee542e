/*
 * Keeps two records of the same registrations: a trie keyed by path names, walked to find whom a
 * change touches, and paths_, which leads from an id back to its path. add writes both, and remove
 * reads the path from paths_ to find the trie branch, so the two must change together. Apart from
 * the root, a node stays only while it or something beneath it holds an id.
 */
#include "db/subscription_index.h"

#include <algorithm>

namespace tarvola::db {

struct SubscriptionIndex::TrieNode {
  std::map<std::string, std::unique_ptr<TrieNode>, std::less<>> kids;
  std::vector<Id> ids;  // subscribed exactly here

  bool empty() const { return kids.empty() && ids.empty(); }
  // Appends in trie order, not by id, so affected() has to sort afterwards.
  void collectAll(std::vector<Id>* out) const {
    out->insert(out->end(), ids.begin(), ids.end());
    for (const auto& [key, kid] : kids) kid->collectAll(out);
  }
};

SubscriptionIndex::SubscriptionIndex() : root_(std::make_unique<TrieNode>()) {}
// Defined here because unique_ptr needs the complete TrieNode to destroy it, and the header only
// declares that type.
SubscriptionIndex::~SubscriptionIndex() = default;

void SubscriptionIndex::add(Id id, const Path& path) {
  TrieNode* n = root_.get();
  for (const auto& key : path) {
    auto& kid = n->kids[key];
    if (!kid) kid = std::make_unique<TrieNode>();
    n = kid.get();
  }
  n->ids.push_back(id);
  // Adding a live id again would overwrite its path here and leave the first trie entry out of
  // remove()'s reach.
  paths_[id] = path;
}

bool SubscriptionIndex::remove(Id id) {
  auto it = paths_.find(id);
  if (it == paths_.end()) return false;
  const Path& path = it->second;
  // Walk down remembering the way, then prune the branches left empty.
  std::vector<TrieNode*> way{root_.get()};
  // The lookups go unchecked because add() created every node on this path, and pruning spares
  // nodes that still lead to an id.
  for (const auto& key : path) way.push_back(way.back()->kids.find(key)->second.get());
  auto& ids = way.back()->ids;
  ids.erase(std::find(ids.begin(), ids.end(), id));
  // way[d] is the node reached after d names. With ids at a and a/b/c, removing the second erases
  // c, then b, and stops at a, which still holds an id.
  for (size_t d = path.size(); d > 0 && way[d]->empty(); --d) way[d - 1]->kids.erase(path[d - 1]);
  paths_.erase(it);
  return true;
}

const Path* SubscriptionIndex::pathOf(Id id) const {
  auto it = paths_.find(id);
  return it == paths_.end() ? nullptr : &it->second;
}

std::vector<SubscriptionIndex::Id> SubscriptionIndex::affected(std::span<const Path> changed) const {
  std::vector<Id> out;
  affected(changed, &out);
  return out;
}

void SubscriptionIndex::affected(std::span<const Path> changed, std::vector<Id>* result) const {
  std::vector<Id>& out = *result;
  out.clear();
  for (const Path& path : changed) {
    const TrieNode* n = root_.get();
    out.insert(out.end(), n->ids.begin(), n->ids.end());  // subscriptions at the root
    for (const auto& key : path) {
      auto it = n->kids.find(key);
      if (it == n->kids.end()) {
        n = nullptr;
        break;
      }
      n = it->second.get();
      out.insert(out.end(), n->ids.begin(), n->ids.end());  // at an ancestor, or at the path itself
    }
    // Nothing is registered at or below this path; the ancestors' ids already gathered still
    // count.
    if (!n) continue;
    for (const auto& [key, kid] : n->kids) kid->collectAll(&out);  // below the path
  }
  // Changes under stanza/anna and stanza/bruno both collect an id registered at stanza, so
  // duplicates must go.
  if (changed.size() > 1) {
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
  } else {
    std::sort(out.begin(), out.end());  // one path: each id appears once already
  }
}

}  // namespace tarvola::db
