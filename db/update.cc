#include "db/update.h"

#include <algorithm>
#include <span>

#include <nlohmann/json.hpp>

namespace tarvola::db {
namespace {

bool fail(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return false;
}

bool addWrite(const Path& path, const nlohmann::json& value, WriteBatch* out, std::string* error) {
  if (path.size() > kMaxDepth) return fail(error, "path \"" + joinPath(path) + "\" is deeper than 32 levels");
  NodePtr node;
  std::string why;
  if (!nodeFromJson(value, kMaxDepth - path.size(), &node, &why))
    return fail(error, "value at \"" + joinPath(path) + "\": " + why);
  out->push_back(Write{path, std::move(node)});
  return true;
}

bool sortAndCheck(WriteBatch* batch, std::string* error) {
  std::sort(batch->begin(), batch->end(),
            [](const Write& a, const Write& b) { return comparePaths(a.path, b.path) < 0; });
  // After sorting, a path that contains another comes right after it (or after a sibling below it).
  for (size_t i = 1; i < batch->size(); ++i) {
    if (isPrefix((*batch)[i - 1].path, (*batch)[i].path))
      return fail(error, "paths \"" + joinPath((*batch)[i - 1].path) + "\" and \"" + joinPath((*batch)[i].path) +
                             "\" overlap in one update");
  }
  return true;
}

template <class Values>
bool makeBatch(const Path& base, const Values& values, WriteBatch* out, std::string* error) {
  if (values.empty()) return fail(error, "update without paths");
  WriteBatch batch;
  batch.reserve(values.size());
  for (const auto& [rel, value] : values) {
    std::string why;
    std::optional<Path> relPath = parsePath(rel, &why, /*allowEmpty=*/true);
    if (!relPath) return fail(error, why);
    Path path;
    path.reserve(base.size() + relPath->size());
    path.insert(path.end(), base.begin(), base.end());
    path.insert(path.end(), std::make_move_iterator(relPath->begin()), std::make_move_iterator(relPath->end()));
    if (!addWrite(path, value, &batch, error)) return false;
  }
  if (!sortAndCheck(&batch, error)) return false;
  *out = std::move(batch);
  return true;
}

}  // namespace

bool makeWriteBatch(const Path& base, const std::vector<std::pair<std::string, nlohmann::json>>& values,
                    WriteBatch* out, std::string* error) {
  return makeBatch(base, values, out, error);
}

bool makeWriteBatchFromMap(const Path& base, const std::map<std::string, nlohmann::json>& values, WriteBatch* out,
                           std::string* error) {
  return makeBatch(base, values, out, error);
}

bool makeSetBatch(const Path& path, const nlohmann::json& value, WriteBatch* out, std::string* error) {
  WriteBatch batch;
  if (!addWrite(path, value, &batch, error)) return false;
  *out = std::move(batch);
  return true;
}

namespace {

const ChildMap kEmptyChildren;

// Applies writes (sorted, all at or below depth, sharing path[0..depth)) to node.
NodePtr applyAt(const NodePtr& node, std::span<const Write> writes, size_t depth, std::vector<Path>* changed) {
  if (writes.size() == 1 && writes[0].path.size() == depth) {
    if (deepEqual(node, writes[0].node)) return node;
    changed->push_back(writes[0].path);
    return writes[0].node;
  }
  // Every write lies strictly below this node: rebuild its children, group by group, and put the
  // new children in with one setMany (one copy of a small record for all of them).
  const ChildMap& children = node && node->isRecord() ? node->children() : kEmptyChildren;
  std::vector<ChildMap::Entry> replaced;
  replaced.reserve(writes.size());
  size_t i = 0;
  while (i < writes.size()) {
    const std::string& key = writes[i].path[depth];
    size_t j = i + 1;
    while (j < writes.size() && writes[j].path[depth] == key) ++j;
    const ChildMap::Entry* old = children.findEntry(key);
    NodePtr oldChild = old ? old->node : nullptr;
    NodePtr newChild = applyAt(oldChild, writes.subspan(i, j - i), depth + 1, changed);
    // The key already in the map is reused: a long key is not looked up among the shared ones again.
    if (newChild != oldChild) replaced.push_back(ChildMap::Entry{old ? old->key : Key(key), std::move(newChild)});
    i = j;
  }
  if (replaced.empty()) return node;
  // A leaf written below turns into a record: the leaf itself is gone.
  return Node::makeRecord(children.setMany(std::move(replaced)));
}

}  // namespace

UpdateResult applyUpdate(const NodePtr& root, const WriteBatch& batch) {
  UpdateResult result;
  if (batch.empty()) {
    result.root = root;
    return result;
  }
  result.changed.reserve(batch.size());
  result.root = applyAt(root, batch, 0, &result.changed);
  return result;
}

}  // namespace tarvola::db
