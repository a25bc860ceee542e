/*
 * Keeps one child index per node and order path, filled from the current root when declared and
 * then moved on by each update. Lookups and declarations share one string key, and parseIndexList
 * turns the setting's text into the pairs to declare.
 */
#include "server/ordered_indexes.h"

#include <sstream>

namespace tarvola::server {

namespace {
std::string keyOf(const db::Path& path, const db::Path& orderBy) { return db::joinPath(path) + '\n' + db::joinPath(orderBy); }
}  // namespace

void OrderedIndexes::keep(const db::Path& path, const db::Path& orderBy, const db::NodePtr& root) {
  auto& slot = byKey_[keyOf(path, orderBy)];
  // An index already kept stays as it is, without a rebuild from root.
  if (slot) return;
  slot = std::make_unique<db::ChildIndex>(path, orderBy);
  slot->reset(root);
}

const db::ChildIndex* OrderedIndexes::find(const db::Path& path, const db::Path& orderBy) const {
  auto it = byKey_.find(keyOf(path, orderBy));
  return it == byKey_.end() ? nullptr : it->second.get();
}

void OrderedIndexes::update(const db::NodePtr& root, std::span<const db::Path> changed) {
  for (auto& [key, index] : byKey_) index->update(root, changed);
}

bool parseIndexList(const std::string& text, std::vector<std::pair<db::Path, db::Path>>* out, std::string* why) {
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    if (item.empty()) continue;
    const size_t colon = item.find(':');
    std::string error;
    auto path = colon == std::string::npos ? std::nullopt : db::parsePath(item.substr(0, colon), &error);
    // Without a colon, path is empty and this parse is skipped; npos + 1 would wrap to 0 and read
    // the whole item.
    auto orderBy = path ? db::parsePath(item.substr(colon + 1), &error) : std::nullopt;
    // The 1 is the child's own key between the two paths: users:stat/risp needs 1 + 1 + 2 = 4
    // levels.
    if (!path || !orderBy || path->empty() || orderBy->empty() || path->size() + 1 + orderBy->size() > db::kMaxDepth) {
      *why = "bad index '" + item + "' (NODE:CHILD, e.g. classifica:v)" + (error.empty() ? "" : ": " + error);
      return false;
    }
    out->emplace_back(std::move(*path), std::move(*orderBy));
  }
  return true;
}

}  // namespace tarvola::server
