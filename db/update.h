#pragma once
// Multi-path update: the one write operation of the engine. set, remove and update of the database
// are all expressed as an update of several paths relative to one base node, applied together into
// a new root. The old root is untouched (readers holding it keep a consistent view).
//
// Cost: nodes on the written paths and their ancestors are copied once each (writes that share
// ancestors share the copies); everything else is shared. A write that stores what is already there
// changes nothing: the old node is kept and the path is not reported as changed, so subscribers see
// no event for a no-op.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "db/node.h"
#include "db/path.h"

namespace tarvola::db {

struct Write {
  Path path;     // absolute
  NodePtr node;  // null removes
};

// A validated update, ready to apply: absolute paths in comparePaths() order, none a prefix of
// another.
using WriteBatch = std::vector<Write>;

struct UpdateResult {
  NodePtr root;               // the new root (may equal the old one)
  std::vector<Path> changed;  // the written paths whose value changed, in comparePaths() order
};

// Builds a batch from a base path and relative text paths with JSON values. Empty relative path
// ("" or "/") names the base itself. Fails, with one reason in *error, on an invalid path or key,
// a value deeper than kMaxDepth levels counted from the root, an invalid value (see nodeFromJson),
// no entries at all, or two paths of which one is the other or lies below it.
bool makeWriteBatch(const Path& base, const std::vector<std::pair<std::string, nlohmann::json>>& values,
                    WriteBatch* out, std::string* error);
// The same from a map (the client's update() argument), without copying the values. A name of its
// own: an overload would make braced calls of the one above ambiguous.
bool makeWriteBatchFromMap(const Path& base, const std::map<std::string, nlohmann::json>& values, WriteBatch* out,
                           std::string* error);
// One value at one path (set, remove, create).
bool makeSetBatch(const Path& path, const nlohmann::json& value, WriteBatch* out, std::string* error);

// Applies a batch (REQUIRES: from makeWriteBatch, or built to the same rules). Writing below a leaf
// replaces the leaf by a record; a record left without children disappears, up to the root.
UpdateResult applyUpdate(const NodePtr& root, const WriteBatch& batch);

}  // namespace tarvola::db
