#pragma once
// MemoryDatabase: the whole service in one process. One shared tree (db/), any number of client
// connections, each with its own loop, subscriptions, offline queue and on-disconnect writes; all
// single-threaded, driven by the loops of a manual clock.
//
// Each connection models a real client: it keeps the values last received from the service and
// layers its own not yet acknowledged writes on top (so own writes show at once and a lost
// connection keeps working locally); the service side applies writes to the shared tree in arrival
// order and sends each affected connection an event, which reaches the connection's loop after its
// delivery delay. Tests drive the network with dropConnection(), restoreConnection() and
// setDeliveryDelayMs().
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/database.h"
#include "platform/event_loop.h"

namespace tarvola {

class MemoryConnection;

class MemoryDatabase {
 public:
  MemoryDatabase();
  ~MemoryDatabase();  // connections may outlive it: they keep the shared tree alive
  MemoryDatabase(const MemoryDatabase&) = delete;
  MemoryDatabase& operator=(const MemoryDatabase&) = delete;

  // A new client connection whose callbacks run on loop (which must outlive it). Connected, not
  // signed in. Destroying the connection is a disconnection: its on-disconnect writes fire.
  std::unique_ptr<MemoryConnection> connect(EventLoop& loop);

  // The shared tree as the service holds it now (what a connection's subscriptions converge to).
  Snapshot peek(std::string_view path) const;
  // A write by the service itself (an operator's command): delivered to every affected
  // connection like a client's write. Invalid input is refused, returning false.
  bool write(std::string_view path, const Json& value);

  struct State;  // shared with the connections

 private:
  std::shared_ptr<State> state_;
};

class MemoryConnection final : public Database {
 public:
  ~MemoryConnection() override;

  void signInAnonymously(ResultHandler done) override;
  bool isSignedIn() const override;
  void get(std::string_view path, ValueHandler done) override;
  void set(std::string_view path, const Json& value) override;
  void remove(std::string_view path) override;
  void update(std::string_view basePath, const PathValues& values) override;
  void create(std::string_view path, const Json& value, ResultHandler done) override;
  SubscriptionId subscribe(std::string_view path, ValueHandler handler) override;
  SubscriptionId subscribeChildAdded(std::string_view path, const ChildQuery& query,
                                     ChildHandler handler) override;
  void unsubscribe(SubscriptionId id) override;
  void onDisconnectSet(std::string_view path, const Json& value) override;
  void onDisconnectCancel(std::string_view path) override;
  void setNetworkStateHandler(ResultHandler handler) override;
  bool isConnected() const override;
  void setConsoleSink(ConsoleSink sink) override;

  // Test controls.
  // Loses the connection: the service performs this connection's on-disconnect writes, events stop
  // reaching it, its writes queue locally, the network-state handler hears false. No-op when lost.
  void dropConnection();
  // Restores it: queued writes reach the service in order, every subscription receives its value
  // if it differs from the one last delivered, the network-state handler hears true.
  void restoreConnection();
  // From now on, events from the service reach this connection's loop ms later on its clock
  // (0: at once). Per-connection order is kept: an event never overtakes an earlier one.
  void setDeliveryDelayMs(int64_t ms);

  struct Impl;

 private:
  friend class MemoryDatabase;
  explicit MemoryConnection(std::shared_ptr<Impl> impl);
  std::shared_ptr<Impl> impl_;
};

}  // namespace tarvola
