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
//
// Access rules: given a rules file (docs/access-rules.md), the service side decides every read,
// subscription, query, write and on-disconnect write with the access rules engine (db/access_rules.h) and the
// connection's identity, as tarvola-db does; a refusal reaches the connection as the service's
// error reply would (one console line; a refused write leaves the optimistic layer and the own
// subscriptions get the value without it). Without rules everything is allowed.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "db/access_rules.h"
#include "platform/database.h"
#include "platform/event_loop.h"

namespace tarvola {

class MemoryConnection;

class MemoryDatabase {
 public:
  // Every read and write allowed.
  MemoryDatabase();
  // Every access decided by rules, as tarvola-db decides it with the same file.
  explicit MemoryDatabase(db::AccessRules rules);
  // Reads and parses a rules file as tarvola-db --rules does. On failure returns nothing with the
  // reason (file unreadable, or the parser's reason naming the pattern and position).
  static std::optional<db::AccessRules> readRulesFile(const std::string& file, std::string* error);
  // A database enforcing the access rules file, or null with the reason.
  static std::unique_ptr<MemoryDatabase> withRulesFile(const std::string& file, std::string* error);
  ~MemoryDatabase();  // connections may outlive it: they keep the shared tree alive
  MemoryDatabase(const MemoryDatabase&) = delete;
  MemoryDatabase& operator=(const MemoryDatabase&) = delete;

  // A new client connection whose callbacks run on loop (which must outlive it). Connected, not
  // signed in. Destroying the connection is a disconnection: its on-disconnect writes fire.
  // device: the id of a device that signed in before (MemoryConnection::identity().device), as a
  // restarted app presents its stored credential: its sign-in is that device again, bound to the
  // account the device was bound to. Unknown or empty: the sign-in makes a new device.
  std::unique_ptr<MemoryConnection> connect(EventLoop& loop, std::string device = "");

  // The shared tree as the service holds it now (what a connection's subscriptions converge to).
  Snapshot peek(std::string_view path) const;
  // A write by the service itself (an operator's command): delivered to every affected
  // connection like a client's write, not subject to the access rules. Invalid input is refused,
  // returning false.
  bool write(std::string_view path, const Json& value);
  bool hasRules() const;

  struct State;  // shared with the connections

 private:
  std::shared_ptr<State> state_;
};

class MemoryConnection final : public Database {
 public:
  ~MemoryConnection() override;

  void signInAnonymously(ResultHandler done) override;
  bool isSignedIn() const override;
  void logIn(std::string_view user, std::string_view password, LoginHandler done) override;
  void logOut() override;
  std::string user() const override;
  void get(std::string_view path, ValueHandler done) override;
  void set(std::string_view path, const Json& value) override;
  void remove(std::string_view path) override;
  void update(std::string_view basePath, const PathValues& values) override;
  void create(std::string_view path, const Json& value, ResultHandler done) override;
  void updateIf(std::string_view basePath, const PathConditions& conditions, const PathValues& values,
                ConditionalHandler done) override;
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

  // The identity the access rules see, as the service's connection holds it: auth.device is set by
  // signInAnonymously (a 32-hex-digit id of this database, kept across reconnections), auth.user
  // by logIn, a registration's create, the sign-in of a bound device and setUser, auth.operator
  // by setOperator. A change applies to requests made after it; subscriptions already admitted
  // stay (their later values are filtered with the new identity). Unlike the service, logIn and
  // logOut take effect at the call, also offline.
  const db::AuthIdentity& identity() const;
  // Binds the connection (and its device, when signed in) to a user name without a password
  // check, as a login would (empty: none).
  void setUser(std::string user);
  // Makes this an operator connection (auth.operator).
  void setOperator(bool isOperator);

  struct Impl;

 private:
  friend class MemoryDatabase;
  explicit MemoryConnection(std::shared_ptr<Impl> impl);
  std::shared_ptr<Impl> impl_;
};

}  // namespace tarvola
