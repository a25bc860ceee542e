#pragma once
// Store: where the service keeps the tree and the device credentials, and how it makes writes
// durable. The service core runs on one thread and calls the store only from there.
//
// Writes apply to the in-memory tree at once (later requests see them) and become durable later;
// the core holds back every frame that shows a write until the store reports it durable. A
// position in the store's write stream is a ticket: queuedTicket() is the last write queued,
// durableTicket() the last one on disk; the durable handler is called (on the core's thread) when
// durableTicket() moves.
//
// Implementations: MemoryStore (tests; durable at once), JournalStore (journal + snapshots on a
// local disk). The interface leaves room for a store that keeps each shard (the first two path
// names) in an external key-value cluster and applies a batch there atomically.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "db/node.h"
#include "db/update.h"

namespace tarvola::server {

class Store {
 public:
  virtual ~Store() = default;

  virtual const db::NodePtr& root() const = 0;
  // Number of updates applied since the store was created (survives restarts).
  virtual uint64_t revision() const = 0;

  // Applies a batch (validated by makeWriteBatch) as one step and queues it for durability. An
  // update that changes nothing is not queued and does not move revision().
  virtual db::UpdateResult apply(const db::WriteBatch& batch) = 0;

  // Device credentials: only a hash of each device's secret is kept.
  virtual void addDevice(const std::string& device, const std::string& secretHash) = 0;
  virtual std::optional<std::string> deviceSecretHash(const std::string& device) const = 0;

  virtual uint64_t queuedTicket() const = 0;
  virtual uint64_t durableTicket() const = 0;
  virtual void setDurableHandler(std::function<void()> handler) = 0;
};

}  // namespace tarvola::server
