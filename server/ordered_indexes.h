#pragma once
// The ordered indexes the service keeps: for each (node, child) declared at start-up (the setting
// --indexes, "classifica:v" by default), every child of the node ordered by that child's value,
// kept up to date on every commit. A query on an indexed node and child, by a reader who sees
// every child whole, is answered from the index's first rows: opening the rankings costs the 300
// rows shown, not a scan of every user (docs/server.md, docs/progress.md).
#include <map>
#include <memory>
#include <span>
#include <string>

#include "db/child_index.h"

namespace tarvola::server {

class OrderedIndexes {
 public:
  // Keeps the children of path ordered by orderBy from now on, starting from root. Declaring one
  // twice keeps one.
  void keep(const db::Path& path, const db::Path& orderBy, const db::NodePtr& root);
  // The index of path by orderBy, or nullptr when none is kept.
  const db::ChildIndex* find(const db::Path& path, const db::Path& orderBy) const;
  // After every applied update, before the query windows move on.
  void update(const db::NodePtr& root, std::span<const db::Path> changed);
  size_t size() const { return byKey_.size(); }

 private:
  std::map<std::string, std::unique_ptr<db::ChildIndex>> byKey_;  // "<path>\n<orderBy>"
};

// "classifica:v,stanza:pub" -> the (node, child) pairs; false with *why for a bad entry.
bool parseIndexList(const std::string& text, std::vector<std::pair<db::Path, db::Path>>* out, std::string* why);

}  // namespace tarvola::server
