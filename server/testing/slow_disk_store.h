#pragma once
// A memory store whose writes become durable only when the test says so (sync()), for the tests
// of what the service core holds back until the disk has a write.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "server/memory_store.h"
#include "server/store.h"

namespace tarvola::server::testing {

// autoSync: every write is durable at once (without calling the durable handler).
class SlowDiskStore final : public Store {
 public:
  const db::NodePtr& root() const override { return inner_.root(); }
  uint64_t revision() const override { return inner_.revision(); }
  db::UpdateResult apply(const db::WriteBatch& batch) override {
    auto result = inner_.apply(batch);
    if (!result.changed.empty()) ++queued_;
    if (autoSync) durable_ = queued_;
    return result;
  }
  void addDevice(const std::string& d, const std::string& h) override {
    inner_.addDevice(d, h);
    ++queued_;
    if (autoSync) durable_ = queued_;
  }
  std::optional<std::string> deviceSecretHash(const std::string& d) const override { return inner_.deviceSecretHash(d); }
  void bindDeviceUser(const std::string& d, const std::string& u) override {
    inner_.bindDeviceUser(d, u);
    ++queued_;
    if (autoSync) durable_ = queued_;
  }
  std::string deviceUser(const std::string& d) const override { return inner_.deviceUser(d); }
  std::vector<std::string> devicesBoundTo(const std::string& u) const override { return inner_.devicesBoundTo(u); }
  uint64_t queuedTicket() const override { return queued_; }
  uint64_t durableTicket() const override { return durable_; }
  void setDurableHandler(std::function<void()> h) override { handler_ = std::move(h); }
  bool autoSync = true;
  void sync() {
    durable_ = queued_;
    if (handler_) handler_();
  }

 private:
  MemoryStore inner_;
  uint64_t queued_ = 0, durable_ = 0;
  std::function<void()> handler_;
};

}  // namespace tarvola::server::testing
