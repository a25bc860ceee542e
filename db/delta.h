#pragma once
// Delta between two versions of a node: the writes that turn one into the other. The service sends
// deltas instead of whole values; the receiver applies them (applyUpdate) to the version it holds.
//
// Subtrees shared by both versions (the same pointer) are skipped without a look, so the cost is
// proportional to what changed, not to the size of the node.
#include <cstddef>

#include "db/node.h"
#include "db/update.h"

namespace tarvola::db {

// Writes (paths relative to the compared nodes, prefixed by base) that turn `from` into `to`:
// each differing leaf or added/removed subtree once, descending into records present on both
// sides. When more than maxWrites would be needed, returns a single write of the whole `to` at base.
// The result is in comparePaths() order with no path a prefix of another: a valid WriteBatch.
WriteBatch computeDelta(const NodePtr& from, const NodePtr& to, const Path& base = {},
                        size_t maxWrites = 256);

}  // namespace tarvola::db
