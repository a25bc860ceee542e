#pragma once
// Store: where the service keeps the tree, the device credentials and the devices' user bindings,
// and how it makes writes durable. The service core runs on one thread and calls the store only
// from there.
//
// Writes apply to the in-memory tree at once (later requests see them) and become durable later;
// the core holds back every frame that shows a write until the store reports it durable. A
// position in the store's write stream is a ticket: queuedTicket() is the last write queued,
// durableTicket() the last one on disk; the durable handler is called when durableTicket() moves,
// on the core's thread for a core of its own, on any thread for the hub of several loops
// (server/loop_hub.h). It is set before the first write.
//
// Implementations: MemoryStore (tests; durable at once), JournalStore (journal + snapshots on a
// local disk). The interface leaves room for a store that keeps each shard (the first two path
// names) in an external key-value cluster and applies a batch there atomically.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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
  // A store with a journal spends most of an apply() writing the batch out as its record. That
  // text can be made ahead, on any thread (it reads the batch alone), and handed to applyEncoded()
  // with the same batch, so that a serial commit step only applies it. Empty for a store without a
  // journal, which applies as apply() does.
  virtual std::string encodeWrites(const db::WriteBatch&) const { return {}; }
  virtual db::UpdateResult applyEncoded(const db::WriteBatch& batch, std::string /*encodedWrites*/) {
    return apply(batch);
  }

  // Device credentials: only a hash of each device's secret is kept.
  virtual void addDevice(const std::string& device, const std::string& secretHash) = 0;
  virtual std::optional<std::string> deviceSecretHash(const std::string& device) const = 0;

  // Device bindings: the user a device was last logged in or registered as on any connection, so
  // that a client presenting the device's credential again (after a restart or a reconnection) is
  // that user without a password. Queued for durability like a write; setting the binding a device
  // already has queues nothing. An empty user unbinds.
  virtual void bindDeviceUser(const std::string& device, const std::string& user) = 0;
  // The user device is bound to; empty when none.
  virtual std::string deviceUser(const std::string& device) const = 0;
  // Every device bound to user (a fresh registration of a freed name unbinds them).
  virtual std::vector<std::string> devicesBoundTo(const std::string& user) const = 0;

  virtual uint64_t queuedTicket() const = 0;
  virtual uint64_t durableTicket() const = 0;
  virtual void setDurableHandler(std::function<void()> handler) = 0;
};

}  // namespace tarvola::server
