#pragma once
// The pure parts of the remote client's cache: rebuilding a node from the service's delta frames,
// and layering the client's unacknowledged writes over a confirmed value.
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "db/node.h"
#include "db/path.h"
#include "db/update.h"

namespace tarvola {

// Applies delta.changes ([[relativePath, value], ...], docs/protocol.md section 7) to node. False,
// with a reason, when the changes are malformed (not pairs, bad path or value, paths out of order
// or one a prefix of another); node is then unchanged.
bool applyDeltaChanges(const nlohmann::json& changes, db::NodePtr* node, std::string* error);

// True when some write of batch lies at, above or below path.
bool batchTouches(const db::WriteBatch& batch, const db::Path& path);

// The value at path after applying, in order, every batch of layers over `confirmed` (the value
// at path that the service confirmed). Batches that do not touch path are skipped.
db::NodePtr layeredValue(const db::Path& path, const db::NodePtr& confirmed,
                         const std::vector<const db::WriteBatch*>& layers);

}  // namespace tarvola
