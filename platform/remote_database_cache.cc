/*
 * Rebuilds cached database nodes without touching the network. A delta is parsed into one write
 * batch and applied in a single update, while a read replays local batches over the confirmed
 * value, with batchTouches picking the batches that matter.
 */
#include "platform/remote_database_cache.h"

#include <limits>

#include <nlohmann/json.hpp>

namespace tarvola {

bool applyDeltaChanges(const nlohmann::json& changes, db::NodePtr* node, std::string* error) {
  if (!changes.is_array()) {
    *error = "changes is not a list";
    return false;
  }
  // Changes are collected here and *node is assigned after the loop, so a bad entry late in the
  // list leaves no half-applied delta.
  db::WriteBatch batch;
  for (const auto& change : changes) {
    if (!change.is_array() || change.size() != 2 || !change[0].is_string()) {
      *error = "a change is not a [path, value] pair";
      return false;
    }
    auto path = db::parsePath(change[0].get_ref<const std::string&>(), error, /*allowEmpty=*/true);
    if (!path) return false;
    db::NodePtr value;
    // The service checks depth against the absolute path; a relative copy has no depth limit.
    if (!db::nodeFromJson(change[1], std::numeric_limits<size_t>::max() / 2, &value, error)) return false;
    if (!batch.empty()) {
      const db::Path& previous = batch.back().path;
      // A comparison of 0 is refused too, so a path listed twice fails.
      if (db::comparePaths(previous, *path) >= 0 || db::isPrefix(previous, *path)) {
        *error = "changes out of order or overlapping";
        return false;
      }
    }
    batch.push_back(db::Write{std::move(*path), std::move(value)});
  }
  *node = db::applyUpdate(*node, batch).root;
  return true;
}

bool batchTouches(const db::WriteBatch& batch, const db::Path& path) {
  for (const auto& write : batch) {
    // Both directions count: for path a/b, a write at a replaces its parent and a write at a/b/c
    // changes part of its value.
    if (db::isPrefix(write.path, path) || db::isPrefix(path, write.path)) return true;
  }
  return false;
}

db::NodePtr layeredValue(const db::Path& path, const db::NodePtr& confirmed,
                         const std::vector<const db::WriteBatch*>& layers) {
  db::NodePtr root;
  bool placed = false;
  for (const db::WriteBatch* batch : layers) {
    if (!batchTouches(*batch, path)) continue;
    if (!placed) {
      // The confirmed value alone, at its place in an otherwise empty tree.
      if (confirmed) root = db::applyUpdate(nullptr, db::WriteBatch{db::Write{path, confirmed}}).root;
      placed = true;
    }
    root = db::applyUpdate(root, *batch).root;
  }
  // With no touching batch the confirmed pointer is returned and no tree is built.
  if (!placed) return confirmed;
  return db::nodeAt(root, path);
}

}  // namespace tarvola
