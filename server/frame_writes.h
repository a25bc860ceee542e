#pragma once
// The changes of a delta frame (docs/protocol.md section 7): [relative path, value] pairs.
#include <cstddef>

#include <nlohmann/json.hpp>

#include "db/path.h"
#include "db/update.h"

namespace tarvola::server {

// At most this many changes in one delta; past it the delta replaces the whole value.
constexpr size_t kMaxDeltaWrites = 256;

inline nlohmann::ordered_json writesToJson(const db::WriteBatch& writes) {
  nlohmann::ordered_json changes = nlohmann::ordered_json::array();
  for (const auto& w : writes) changes.push_back({db::joinPath(w.path), db::nodeToOrderedJson(w.node)});
  return changes;
}

}  // namespace tarvola::server
