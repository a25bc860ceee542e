#pragma once
// RemoteDatabase: the Database of platform/database.h over the network service's wire protocol
// (docs/protocol.md), with a local cache. docs/client.md describes the design.
//
//  - Cache: every subscription keeps the value the service last sent for it (applying the
//    service's deltas to an immutable tree, db/), and handlers receive Snapshots of it.
//  - Latency compensation: own set/remove/update are layered over the confirmed values at once and
//    delivered to own subscriptions through the loop; the layer drops a write when the service
//    acknowledges it, and reverts it (re-delivering) when the service refuses it.
//  - Offline queue: writes, creates and reads issued while the connection is lost wait in order,
//    and go out on reconnection, after the session is restored (hello with resume, sign-in with
//    the stored device credential, subscriptions and on-disconnect registrations re-created).
//  - Reconnection with exponential backoff and jitter; keep-alive pings; a network-state handler.
//
// A network thread owns the socket; everything app-visible runs on the EventLoop given to the
// constructor, which must outlive the database. All methods are called on that loop's thread.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/database.h"
#include "platform/event_loop.h"

namespace tarvola {

struct RemoteDatabaseOptions {
  std::string url = "ws://127.0.0.1:7420/";
  // Where the device credential is kept (owner-only file, e.g. "<data dir>/device.cred"). Empty:
  // kept in memory only, a new device per process.
  std::string credentialFile;
  std::string clientName = "tarvola/25";
  int64_t backoffMinMs = 250;
  int64_t backoffMaxMs = 10000;
  int64_t connectTimeoutMs = 5000;
  int64_t idleTimeoutMs = 30000;
  // An operator's connection (tools, never the game): this credential is presented on every
  // session, after the sign-in and before the subscriptions are made, so that they see what only
  // operators may read. A refusal writes a console line and the session goes on without it.
  std::string operatorCredential;
};

class RemoteDatabase final : public Database {
 public:
  // Starts connecting at once. A malformed url writes a console line and never connects.
  RemoteDatabase(EventLoop& loop, RemoteDatabaseOptions options);
  ~RemoteDatabase() override;
  RemoteDatabase(const RemoteDatabase&) = delete;
  RemoteDatabase& operator=(const RemoteDatabase&) = delete;

  void signInAnonymously(ResultHandler done) override;
  // True once signed in, and from the start for a device whose stored credential the connection
  // presents on connecting (so a start-up need not wait for the network).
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

  // Requests waiting for a reply, sent or queued (writes, creates, reads, pings, registrations).
  // Zero once everything this client issued has been answered; tests settle on it.
  size_t outstandingRequests() const;
  // A round trip through the service: done(true) when its answer arrives, which is after every
  // frame the service sent this connection before it (done(false) when offline or lost).
  void ping(ResultHandler done);
  // Frames received from the service since construction (tests settle on it).
  uint64_t framesReceived() const;
  // The device id the service gave this client ("" before sign-in).
  std::string deviceId() const;
  // Closes the connection as a network loss would (the client reconnects after its backoff).
  void dropConnection();

  struct Core;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace tarvola
