/*
 * Applies write batches to the in-memory tree, adopting the resulting root and advancing the
 * revision together, so a batch that changes nothing leaves both alone.
 */
#include "server/memory_store.h"

namespace tarvola::server {

db::UpdateResult MemoryStore::apply(const db::WriteBatch& batch) {
  db::UpdateResult result = db::applyUpdate(root_, batch);
  if (!result.changed.empty()) {
    root_ = result.root;
    ++revision_;
  }
  return result;
}

std::optional<std::string> MemoryStore::deviceSecretHash(const std::string& device) const {
  auto it = devices_.find(device);
  if (it == devices_.end()) return std::nullopt;
  return it->second;
}

}  // namespace tarvola::server
