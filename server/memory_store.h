/*
 * Keeps the current root, its revision, the device secret hashes and the device-to-user bindings
 * as members, so they last as long as the object. Tree writes go through apply; the device calls
 * leave root and revision untouched.
 */
#pragma once
// MemoryStore: the tree in memory only; every write is "durable" at once. For tests and the fuzzer.
#include <map>

#include "server/device_bindings.h"
#include "server/store.h"

namespace tarvola::server {

class MemoryStore final : public Store {
 public:
  const db::NodePtr& root() const override { return root_; }
  uint64_t revision() const override { return revision_; }
  db::UpdateResult apply(const db::WriteBatch& batch) override;
  void addDevice(const std::string& device, const std::string& secretHash) override {
    // Adding a known device again replaces its hash and leaves its user binding as it was.
    devices_[device] = secretHash;
  }
  std::optional<std::string> deviceSecretHash(const std::string& device) const override;
  void bindDeviceUser(const std::string& device, const std::string& user) override { bindings_.set(device, user); }
  std::string deviceUser(const std::string& device) const override { return bindings_.userOf(device); }
  std::vector<std::string> devicesBoundTo(const std::string& user) const override { return bindings_.devicesOf(user); }
  // Both tickets stay at 0, so queued never runs ahead of durable.
  uint64_t queuedTicket() const override { return 0; }
  uint64_t durableTicket() const override { return 0; }
  void setDurableHandler(std::function<void()>) override {}

 private:
  db::NodePtr root_;
  uint64_t revision_ = 0;
  std::map<std::string, std::string> devices_;
  DeviceBindings bindings_;
};

}  // namespace tarvola::server
