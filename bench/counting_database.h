/*
 * Decorates an in-memory connection: calls go on to the wrapped connection, and the counted ones
 * are tallied on the way. Writes are measured before they are forwarded; reads and value
 * subscriptions get their handler wrapped, so the answer is measured when it arrives and then
 * handed on. Those wrappers keep a raw pointer to this object, so they must not run after it is
 * gone.
 */
#pragma once
// A database connection that counts what passes through it, for the benchmarks of whole tables:
// the calls issued (writes, conditional ones included, and reads), the subscription deliveries
// received, and the JSON bytes of both (the values, framing aside).
#include <memory>

#include <nlohmann/json.hpp>

#include "platform/memory_database.h"

namespace tarvola {

// Sizes are path bytes plus the compact JSON dump, so writing "9c" to "stanza/host0" adds 12 + 4 =
// 16 to bytesUp.
struct Counts {
  long writes = 0, reads = 0, deliveries = 0;
  long bytesUp = 0, bytesDown = 0;
  long bytesDelta = 0;  // of each delivery, only what changed since the subscription's last value (a JSON patch)
};

// A connection that counts what passes through it.
class CountingDatabase final : public Database {
 public:
  // inner must not be null, as it is dereferenced without a check.
  explicit CountingDatabase(std::unique_ptr<MemoryConnection> inner) : inner_(std::move(inner)) {}
  Counts counts;
  // Calls made directly on the returned connection bypass the counters.
  MemoryConnection& inner() { return *inner_; }

  void signInAnonymously(ResultHandler done) override { inner_->signInAnonymously(std::move(done)); }
  bool isSignedIn() const override { return inner_->isSignedIn(); }
  void logIn(std::string_view u, std::string_view p, LoginHandler done) override { inner_->logIn(u, p, std::move(done)); }
  void logOut() override { inner_->logOut(); }
  std::string user() const override { return inner_->user(); }
  void get(std::string_view path, ValueHandler done) override {
    ++counts.reads;
    counts.bytesUp += static_cast<long>(path.size());
    inner_->get(path, [this, done](const Snapshot& s) {
      counts.bytesDown += static_cast<long>(s.toJson().dump().size());
      done(s);
    });
  }
  void set(std::string_view path, const Json& v) override {
    write(path.size() + v.dump().size());
    inner_->set(path, v);
  }
  void remove(std::string_view path) override {
    write(path.size());
    inner_->remove(path);
  }
  void update(std::string_view base, const PathValues& values) override {
    // The base path is counted once and the batch is one write, however many keys it holds.
    size_t n = base.size();
    for (const auto& [p, v] : values) n += p.size() + v.dump().size();
    write(n);
    inner_->update(base, values);
  }
  void updateIf(std::string_view base, const PathConditions& conditions, const PathValues& values,
                ConditionalHandler done) override {
    // Counted before the outcome is known, so an update whose conditions fail still costs a write
    // and its bytes.
    size_t n = base.size();
    for (const auto& [p, v] : conditions) n += p.size() + v.dump().size();
    for (const auto& [p, v] : values) n += p.size() + v.dump().size();
    write(n);
    inner_->updateIf(base, conditions, values, std::move(done));
  }
  void create(std::string_view path, const Json& v, ResultHandler done) override {
    write(path.size() + v.dump().size());
    inner_->create(path, v, std::move(done));
  }
  SubscriptionId subscribe(std::string_view path, ValueHandler handler) override {
    // Each subscription keeps its own last value, shared by copies of the handler. It starts as
    // null, so a first non-null delivery is a patch replacing the whole value; an unchanged one
    // adds 2 bytes, for "[]".
    auto ultimo = std::make_shared<Json>();
    return inner_->subscribe(path, [this, handler, ultimo](const Snapshot& s) {
      ++counts.deliveries;
      Json valore = s.toJson();
      counts.bytesDown += static_cast<long>(valore.dump().size());
      counts.bytesDelta += static_cast<long>(Json::diff(*ultimo, valore).dump().size());
      *ultimo = std::move(valore);
      // Runs after the counting, so a handler that reads counts finds this delivery included.
      handler(s);
    });
  }
  // Forwarded with the handler unwrapped: child events add nothing to deliveries or bytesDown.
  SubscriptionId subscribeChildAdded(std::string_view path, const ChildQuery& q, ChildHandler h) override {
    return inner_->subscribeChildAdded(path, q, std::move(h));
  }
  void unsubscribe(SubscriptionId id) override { inner_->unsubscribe(id); }
  void onDisconnectSet(std::string_view path, const Json& v) override { inner_->onDisconnectSet(path, v); }
  void onDisconnectCancel(std::string_view path) override { inner_->onDisconnectCancel(path); }
  void setNetworkStateHandler(ResultHandler h) override { inner_->setNetworkStateHandler(std::move(h)); }
  bool isConnected() const override { return inner_->isConnected(); }
  void setConsoleSink(ConsoleSink sink) override { inner_->setConsoleSink(std::move(sink)); }

 private:
  void write(size_t bytes) {
    ++counts.writes;
    counts.bytesUp += static_cast<long>(bytes);
  }
  std::unique_ptr<MemoryConnection> inner_;
};

}  // namespace tarvola
