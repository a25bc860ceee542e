#pragma once
// Database: one client connection to the realtime JSON tree that holds all shared state.
//
// Every App owns one. Two implementations pass the same contract suite (tests/database_contract.h):
// MemoryConnection (platform/memory_database.h: in-process, tests and the headless world) and the
// remote client of the network service.
//
// Guarantees of every implementation:
//  - THREADING: every method is called on the client's EventLoop thread, and every callback runs on
//    that loop (posted into it, never from inside the call that caused it).
//  - ORDER: one client's writes (set, remove, update, create) apply in the order issued. Writes are
//    not awaited and not confirmed (create and updateIf alone report their outcome).
//  - OWN WRITES: a write reaches this client's own subscriptions at once: the deliveries are queued
//    into the loop during the call, ahead of anything that arrives later, and never re-enter the
//    handler that wrote.
//  - ATOMIC UPDATES: a subscriber never sees part of a multi-path update without the rest; every
//    subscription whose value an update changes gets exactly one delivery for it.
//  - OFFLINE: while the connection is lost, writes queue (own subscriptions still see them at once)
//    and go out in order on reconnection; subscriptions then receive the values they missed.
//  - VALUES: JSON. Arrays are stored as records keyed "0".."n-1" and a record with exactly those
//    keys reads back as an array; null, {} and [] store nothing (the key is absent afterwards).
//    Children are enumerated in one fixed order: keys that are 32-bit integers first, by value,
//    then the others in byte order.
//  - BAD INPUT: a path must not be empty nor deeper than 32 names; a key must not contain '.', '#',
//    '$', '[', ']', '/' or control characters; a value must not reach deeper than 32 levels from the
//    root. A call that breaks these writes one line to the console sink and does nothing else:
//    nothing is written, nothing is delivered (get, whose caller waits for an answer, gets an
//    absent snapshot). The app's flow sees no error codes.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "db/path.h"
#include "db/snapshot.h"

namespace tarvola {

using Json = nlohmann::json;
using db::Snapshot;

// Names a subscription or a query of one connection. 0 (the default) is no subscription:
// unsubscribing it does nothing.
struct SubscriptionId {
  uint64_t value = 0;
  explicit operator bool() const { return value != 0; }
  friend bool operator==(SubscriptionId, SubscriptionId) = default;
};

// Relative path -> value, for update(). Relative paths may start with "/" ("/anna/v").
using PathValues = std::map<std::string, Json>;

// The ordered, limited child query: children ordered by the value of their child `orderByChild`
// (absent first, then false, true, numbers ascending, strings, records; ties by key), the first
// `limit` of them.
struct ChildQuery {
  std::string orderByChild;  // a key or relative path, e.g. "v"
  size_t limit = 1;          // >= 1
};

class Database {
 public:
  using ValueHandler = std::function<void(const Snapshot&)>;
  using ChildHandler = std::function<void(const Snapshot& child)>;  // child.key() is its name
  using ResultHandler = std::function<void(bool ok)>;
  using ConsoleSink = std::function<void(std::string_view line)>;

  virtual ~Database() = default;

  // Signs the device in anonymously. done(true) once signed in (at once when already signed in),
  // done(false) when the service refused or could not be reached. Reads and writes do not wait
  // for it.
  virtual void signInAnonymously(ResultHandler done) = 0;
  virtual bool isSignedIn() const = 0;

  // Accounts. The service checks password against the password stored for user and, when they
  // match, binds this connection and its signed-in device to user: the access rules then see the
  // connection as that user, and every later sign-in of the device (a reconnection, the next
  // start of the app) is bound again, until logOut. A create of users/<name> that writes binds
  // the same way. done runs later on the loop; WrongPassword also when the stored password cannot
  // be checked at all; TooManyAttempts when the service refused to check now after too many
  // failed attempts (of this connection, or of this user name anywhere); Unavailable when no check
  // could be made (offline, connection lost before the answer, the service busy). A failed login
  // leaves the binding as it was.
  enum class LoginResult { Accepted, NoSuchUser, WrongPassword, TooManyAttempts, Unavailable };
  using LoginHandler = std::function<void(LoginResult)>;
  virtual void logIn(std::string_view user, std::string_view password, LoginHandler done) = 0;
  // Ends the binding of this connection and of its device at once for this client; it reaches
  // the service in order with the writes (queued while offline).
  virtual void logOut() = 0;
  // The user this connection is bound to ("" none): as the last login, registration, sign-in or
  // logout left it.
  virtual std::string user() const = 0;

  // Reads the node at path once: done receives its current value, absent when there is none, when
  // the path is invalid (after the console line) or when the read failed. The value includes this
  // client's own writes issued before the call. While the connection is lost the read is answered
  // from the values this client already holds through its subscriptions when they cover the path,
  // otherwise once the connection is back.
  virtual void get(std::string_view path, ValueHandler done) = 0;

  // Replaces the node at path with value (null, {} or [] remove it).
  virtual void set(std::string_view path, const Json& value) = 0;
  // Removes the node at path (same as set to null).
  virtual void remove(std::string_view path) = 0;
  // Writes every relative path of values below basePath, all together: a subscriber sees all of
  // them or none. A null value removes its path. No path may be the same as or lie below another
  // of the same call (the call is refused with a console line). Empty values: nothing happens.
  virtual void update(std::string_view basePath, const PathValues& values) = 0;
  // Writes value at path only if nothing is there, decided by the service atomically: of two
  // clients creating one path at once, exactly one succeeds. done(true) when this call wrote the
  // value, done(false) when a value was already there (or the value is empty, or the path
  // invalid). The outcome, and the value in the own subscriptions, arrive only once the service has
  // decided: after reconnection when the connection is lost.
  virtual void create(std::string_view path, const Json& value, ResultHandler done) = 0;

  // The values that relative paths below basePath must hold for updateIf to apply (null: absent).
  using PathConditions = PathValues;
  // applied: every condition held and values were written as one update; otherwise nothing was
  // written and found holds the value found at every condition path (null when absent).
  using ConditionalHandler = std::function<void(bool applied, const PathValues& found)>;
  // Writes values below basePath as update() does, only if every condition still holds, decided by
  // the service atomically against the tree as it is when the call reaches it: of two clients
  // whose calls both require the value the other replaces, exactly one applies. Condition values
  // compare as they would be stored (null, {} and [] require absence; an array equals the record
  // keyed "0".."n-1"); a path may be a condition and a value at once (compare and set). Conditions
  // may be empty (the update then only reports that it applied); values may not.
  // Like create, the outcome, and the values in the own subscriptions, arrive only once the
  // service has decided: after reconnection when the connection is lost, the call then judged
  // against the tree as it is then. Keys of found are the keys of conditions; found is empty when
  // applied, and also when the call was refused outright: an invalid call (console line), or one
  // the access rules refuse (console line: permission_denied) because the writer may not read some
  // condition path or may not make the write. The access rules are checked before any value is compared,
  // so a refusal tells nothing about the values.
  virtual void updateIf(std::string_view basePath, const PathConditions& conditions, const PathValues& values,
                        ConditionalHandler done) = 0;

  // Subscribes to the value of the node at path: handler receives its current value (absent when
  // none) first, then the whole new value after every update that changes it, one delivery per
  // update. Returns the id that unsubscribe() takes; an invalid path returns the empty id.
  virtual SubscriptionId subscribe(std::string_view path, ValueHandler handler) = 0;
  // Subscribes to child-added events of the query on path's children: handler receives first
  // every child of the current window, in order, then each child that enters the window later (a
  // new child, one whose sort value moves it in, one that moves up when another leaves). Children
  // that change inside the window or leave it raise no event. An invalid path, orderByChild or a
  // limit of 0 returns the empty id.
  virtual SubscriptionId subscribeChildAdded(std::string_view path, const ChildQuery& query,
                                             ChildHandler handler) = 0;
  // Ends a subscription or a query: no delivery reaches its handler after this returns, also when
  // some was already queued. Unknown or empty ids are ignored.
  virtual void unsubscribe(SubscriptionId id) = 0;

  // Registers a write that the service performs when this client's connection is lost (or the
  // client goes away): value at path. A later registration on the same path replaces the earlier
  // one. Registrations stay armed across reconnections until cancelled.
  virtual void onDisconnectSet(std::string_view path, const Json& value) = 0;
  // Cancels the registration on path (no-op when none).
  virtual void onDisconnectCancel(std::string_view path) = 0;

  // handler(true/false) whenever the service becomes reachable or unreachable, and once with the
  // current state soon after it is set. Replaces the previous handler; an empty one stops it.
  virtual void setNetworkStateHandler(ResultHandler handler) = 0;
  virtual bool isConnected() const = 0;

  // Where the one line about a refused call goes (the App sets its console). Default: stderr.
  virtual void setConsoleSink(ConsoleSink sink) = 0;
};

}  // namespace tarvola
