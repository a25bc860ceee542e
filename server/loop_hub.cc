#include "server/loop_hub.h"

#include <algorithm>

#include "server/service_core.h"
#include "server/watched_paths.h"

namespace tarvola::server {

std::shared_ptr<const std::string> LoopHub::Commit::delta(
    const db::NodePtr& before, const db::NodePtr& after,
    const std::function<std::shared_ptr<const std::string>()>& compute) const {
  std::lock_guard lock(mutex_);
  auto [known, fresh] = deltas_.try_emplace({before.get(), after.get()});
  if (fresh) known->second = {before, after, compute()};
  return known->second.changes;
}

LoopHub::LoopHub(Store& store, const CoreLimits& limits) : store_(store), logins_(limits) {
  durable_.store(store_.durableTicket());
  // The store reports on the thread its poster runs it on: the service's journal on its writer
  // thread, an embedding with one loop on that loop's thread.
  store_.setDurableHandler([this] { durableReported(); });
}

LoopHub::~LoopHub() { store_.setDurableHandler(nullptr); }

LoopHub::Snapshot LoopHub::join(Loop& loop, ServiceCore& core) {
  std::scoped_lock lock(mutex_, loopsMutex_);
  loops_.push_back(&loop);
  cores_.push_back(&core);
  return {store_.root(), store_.revision(), store_.queuedTicket(), loops_.size() - 1};
}

void LoopHub::leave(Loop& loop) {
  std::scoped_lock lock(mutex_, loopsMutex_);
  auto it = std::find(loops_.begin(), loops_.end(), &loop);
  if (it == loops_.end()) return;
  cores_.erase(cores_.begin() + (it - loops_.begin()));
  loops_.erase(it);
}

size_t LoopHub::loopCount() const {
  std::lock_guard lock(loopsMutex_);
  return loops_.size();
}

ServiceCore* LoopHub::core(size_t index) const {
  std::lock_guard lock(loopsMutex_);
  return index < cores_.size() ? cores_[index] : nullptr;
}

size_t LoopHub::loopOfPath(const db::Path& path) const {
  if (path.size() < 2) return npos;
  const size_t loops = loopCount();
  if (loops < 2) return npos;
  return static_cast<size_t>(prefixHash(path, 2) % loops);
}

LoopHub::Outcome LoopHub::commit(const db::WriteBatch& batch, const Judge& judge) {
  Outcome outcome;
  std::vector<Loop*> toWake;
  // Made whether or not the batch is applied: a refused write costs its loop this serialisation,
  // an applied one would otherwise cost it every loop, waiting on the lock.
  std::string encoded = store_.encodeWrites(batch);
  {
    std::lock_guard lock(mutex_);
    if (judge(store_.root(), store_.revision())) {
      db::UpdateResult result = store_.applyEncoded(batch, std::move(encoded));
      if (!result.changed.empty()) {
        outcome.applied = true;
        auto commit = std::make_shared<const Commit>(std::move(result), store_.revision(), store_.queuedTicket());
        for (Loop* loop : loops_) {
          if (loop->deliver(commit)) toWake.push_back(loop);
        }
      }
    }
    outcome.revision = store_.revision();
    outcome.ticket = store_.queuedTicket();
  }
  for (Loop* loop : toWake) loop->wake();
  return outcome;
}

uint64_t LoopHub::revision() const {
  std::lock_guard lock(mutex_);
  return store_.revision();
}

uint64_t LoopHub::addDevice(const std::string& device, const std::string& secretHash) {
  std::lock_guard lock(mutex_);
  store_.addDevice(device, secretHash);
  return store_.queuedTicket();
}

std::optional<std::string> LoopHub::deviceSecretHash(const std::string& device) const {
  std::lock_guard lock(mutex_);
  return store_.deviceSecretHash(device);
}

uint64_t LoopHub::bindDeviceUser(const std::string& device, const std::string& user) {
  std::lock_guard lock(mutex_);
  store_.bindDeviceUser(device, user);
  return store_.queuedTicket();
}

std::string LoopHub::deviceUser(const std::string& device) const {
  std::lock_guard lock(mutex_);
  return store_.deviceUser(device);
}

uint64_t LoopHub::unbindOthers(const std::string& user, const std::string& keep) {
  std::lock_guard lock(mutex_);
  for (const std::string& device : store_.devicesBoundTo(user)) {
    if (device != keep) store_.bindDeviceUser(device, "");
  }
  return store_.queuedTicket();
}

void LoopHub::locked(const std::function<void()>& fn) {
  std::lock_guard lock(mutex_);
  fn();
}

void LoopHub::durableReported() {
  // Two reports may race (the writer's and a flush's): the ticket only moves forward. Sequentially
  // consistent, like a loop's mark that it holds frames (ServiceCore::Inbox): either the loop sees
  // the new ticket when it marks, or this report sees the mark.
  const uint64_t ticket = store_.durableTicket();
  uint64_t known = durable_.load(std::memory_order_relaxed);
  while (known < ticket && !durable_.compare_exchange_weak(known, ticket, std::memory_order_seq_cst,
                                                           std::memory_order_relaxed)) {
  }
  std::lock_guard lock(loopsMutex_);
  for (Loop* loop : loops_) loop->durableMoved();
}

void LoopHub::registerToken(const std::string& token, ServiceCore& core, uint64_t session) {
  std::lock_guard lock(tokensMutex_);
  tokens_[token] = {&core, session};
}

void LoopHub::forgetToken(const std::string& token) {
  std::lock_guard lock(tokensMutex_);
  tokens_.erase(token);
}

std::optional<LoopHub::Holder> LoopHub::holderOf(const std::string& token) const {
  std::lock_guard lock(tokensMutex_);
  auto it = tokens_.find(token);
  if (it == tokens_.end()) return std::nullopt;
  return it->second;
}

}  // namespace tarvola::server
