#include "platform/remote_database.h"

#include <algorithm>
#include <deque>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/condition.h"
#include "db/update.h"
#include "net/websocket_url.h"
#include "platform/remote_database_cache.h"
#include "platform/remote_database_credential.h"
#include "platform/remote_database_transport.h"

namespace tarvola {

namespace {

// The root path has no last component, so its snapshots carry an empty key; rooms/7 gives 7.
std::string lastKey(const db::Path& path) { return path.empty() ? std::string() : path.back(); }

}  // namespace

struct RemoteDatabase::Core : std::enable_shared_from_this<Core> {
  // Only in Ready do new requests go straight to the transport; in the other phases they are
  // queued, answered from the cache or failed, depending on the call. SigningIn is skipped when
  // there is neither a credential nor a caller asking to sign in.
  enum class Phase { Offline, Hello, SigningIn, Ready };

  // A request that is replayed after a reconnection until answered: the writes (which also form
  // the optimistic layer), creates, reads and logouts, in the order issued.
  struct Outgoing {
    enum class Kind { Write, Create, UpdateIf, Get, Logout };
    Kind kind = Kind::Write;
    Json frame;             // without "id"
    db::WriteBatch batch;   // Write: what it changes, layered over the confirmed values
    db::Path path;          // Get: the node read
    ResultHandler created;  // Create
    ConditionalHandler decided;  // UpdateIf
    ValueHandler got;       // Get
    uint64_t requestId = 0; // 0 while not sent on the current session
  };

  struct Sub {
    bool query = false;
    db::Path path;
    std::string pathText;
    ChildQuery childQuery;
    ValueHandler valueHandler;
    ChildHandler childHandler;
    // Value subscriptions: the service's value, and the (layered) value last handed out.
    bool haveConfirmed = false;
    // Holds no own pending writes. They are layered on when a value is handed out, so a refused
    // write is undone just by leaving it out of the next computation.
    db::NodePtr confirmed;
    // Separates "nothing delivered yet" from "null delivered". Both leave delivered null, so
    // without this flag the handler of an empty node could wait for its first value forever.
    bool primed = false;
    db::NodePtr delivered;
    // Queries: the keys in the window, and whether the next "children" frame is a whole window.
    std::set<std::string> window;
    bool freshWindow = true;
  };

  // Replies awaited for requests that are not replayed: they belong to one session.
  struct Control {
    enum class Kind { Hello, SignIn, Operator, Login, Listen, Unlisten, OnDisconnect, Ping };
    explicit Control(Kind k, uint64_t s = 0, ResultHandler d = {}) : kind(k), sub(s), done(std::move(d)) {}
    Kind kind;
    // Read for Listen replies only; 0 elsewhere, which is no subscription since nextSub starts at
    // 1.
    uint64_t sub;
    ResultHandler done;  // Ping
    LoginHandler login;  // Login
    std::string user;    // Login
  };

  Core(EventLoop& l, RemoteDatabaseOptions o) : loop(l), options(std::move(o)) {}

  EventLoop& loop;
  RemoteDatabaseOptions options;
  std::unique_ptr<RemoteTransport> transport;
  ConsoleSink console;

  Phase phase = Phase::Offline;
  uint64_t session = 0;
  // Runs on across sessions, so a replayed request gets a new id and an id from a lost session is
  // not used again. It starts at 1 because 0 marks an unsent request.
  uint64_t nextRequestId = 1;
  std::string resumeToken;
  std::string credential;
  std::string device;
  // Set by the first accepted sign-in and not cleared by a disconnect.
  bool signedIn = false;
  // Carries a sign-in request over to the next hello reply. Without it, a client holding no
  // credential would go from hello straight to Ready and its waiters would not be answered.
  bool wantSignIn = false;
  std::string user;  // the account this connection is bound to, as the service last said
  std::vector<ResultHandler> signInWaiters;

  // Kept in issue order, which serves twice: becomeReady replays it front to back, and layers()
  // stacks the writes in that same order, so the local view follows the order the service will
  // receive.
  std::deque<Outgoing> outbox;
  std::map<uint64_t, Control> control;
  std::map<uint64_t, Sub> subs;
  uint64_t nextSub = 1;
  // Holds at most one entry per path and is sent again on each new session.
  std::vector<std::pair<std::string, Json>> onDisconnect;  // in registration order

  uint64_t framesReceived = 0;
  ResultHandler networkHandler;
  // Goes up when the handler is replaced, so that a state change posted for the old handler is not
  // delivered to the new one.
  uint64_t networkHandlerGeneration = 0;

  // ---- plumbing

  void log(const std::string& line) {
    if (console) {
      console(line);
    } else {
      std::cerr << line << "\n";
    }
  }

  void post(std::function<void(Core&)> fn) {
    loop.post([weak = weak_from_this(), fn = std::move(fn)] {
      if (auto self = weak.lock()) fn(*self);
    });
  }

  // The id is put into this copy of the frame, not the stored one, so an outbox entry can be sent
  // on several sessions under different ids. Call it only while a session is open.
  uint64_t sendRequest(Json frame) {
    const uint64_t id = nextRequestId++;
    frame["id"] = id;
    transport->send(session, frame.dump());
    return id;
  }

  void sendControl(Json frame, Control c) { control.emplace(sendRequest(std::move(frame)), std::move(c)); }

  bool ready() const { return phase == Phase::Ready; }

  // ---- deliveries

  std::vector<const db::WriteBatch*> layers() const {
    // The pointers refer to entries of outbox; use them before an entry is erased.
    std::vector<const db::WriteBatch*> out;
    for (const auto& o : outbox) {
      if (o.kind == Outgoing::Kind::Write) out.push_back(&o.batch);
    }
    return out;
  }

  // Hands the subscription its current layered value when it differs from the one it last got.
  void refresh(uint64_t id, Sub& sub, const std::vector<const db::WriteBatch*>& layered) {
    // Without a confirmed value an own write is not shown yet, since it could look like the whole
    // node. With a subscription at rooms/7 and a pending write to rooms/7/title, the handler would
    // otherwise see a room that has nothing but a title.
    if (sub.query || !sub.haveConfirmed) return;
    db::NodePtr value = layeredValue(sub.path, sub.confirmed, layered);
    if (sub.primed && db::deepEqual(value, sub.delivered)) return;
    sub.primed = true;
    sub.delivered = value;
    Snapshot snapshot(lastKey(sub.path), std::move(value));
    // The snapshot is fixed now while the handler is looked up at delivery. Two quick changes
    // therefore give two calls, each with its own value, and an unsubscribe in between cancels
    // both.
    post([id, snapshot = std::move(snapshot)](Core& core) {
      auto it = core.subs.find(id);
      if (it == core.subs.end()) return;  // unsubscribed since
      ValueHandler handler = it->second.valueHandler;  // the handler may unsubscribe itself
      handler(snapshot);
    });
  }

  // Call it after outbox has changed: a new write must already be in it and an answered one
  // already gone, or the recomputed value equals the old one and nothing is delivered.
  void refreshTouched(const db::WriteBatch& batch) {
    auto layered = layers();
    for (auto& [id, sub] : subs) {
      if (!sub.query && batchTouches(batch, sub.path)) refresh(id, sub, layered);
    }
  }

  void deliverChild(uint64_t id, Snapshot child) {
    post([id, child = std::move(child)](Core& core) {
      auto it = core.subs.find(id);
      if (it == core.subs.end()) return;
      ChildHandler handler = it->second.childHandler;
      handler(child);
    });
  }

  void setNetworkState(bool up) {
    if (!networkHandler) return;
    post([up, generation = networkHandlerGeneration](Core& core) {
      if (core.networkHandlerGeneration != generation || !core.networkHandler) return;
      ResultHandler handler = core.networkHandler;
      handler(up);
    });
  }

  // ---- session

  void opened(uint64_t s) {
    session = s;
    phase = Phase::Hello;
    Json hello = {{"op", "hello"}, {"v", 1}, {"client", options.clientName}};
    if (!resumeToken.empty()) hello["resume"] = resumeToken;
    sendControl(std::move(hello), Control{Control::Kind::Hello});
  }

  void sendSignIn() {
    Json frame = {{"op", "signIn"}};
    if (!credential.empty()) frame["credential"] = credential;
    // On a session already in use the sign-in only changes identity; the rest stays as it is.
    if (phase != Phase::Ready) phase = Phase::SigningIn;
    sendControl(std::move(frame), Control{Control::Kind::SignIn});
  }

  // A false after a lost connection or failed attempt is not final: wantSignIn and the credential
  // stay, so the next session still signs in, though these waiters have had their answer.
  void finishSignIn(bool ok) {
    auto waiters = std::move(signInWaiters);
    signInWaiters.clear();
    for (auto& done : waiters) {
      post([done = std::move(done), ok](Core&) { done(ok); });
    }
  }

  // The session is usable: re-create what the service must hold for this client, then send the
  // queued requests in the order they were issued.
  void becomeReady() {
    phase = Phase::Ready;
    // Subscriptions go before the queued requests so that the service is already listening for
    // this client when a write arrives. The reply handling counts on a write's events coming
    // before its ack; a write sent first could be acknowledged with no event to confirm it.
    for (auto& [id, sub] : subs) sendListen(id, sub);
    for (const auto& [path, value] : onDisconnect) {
      sendControl({{"op", "onDisconnectSet"}, {"path", path}, {"value", value}}, Control{Control::Kind::OnDisconnect});
    }
    // This includes requests that were sent on the lost session and never answered, since nothing
    // tells here whether the service handled them.
    for (auto& o : outbox) o.requestId = sendRequest(o.frame);
    setNetworkState(true);
  }

  void sendListen(uint64_t id, Sub& sub) {
    // The next answer is a whole window. The old window is kept, because childrenEvent compares
    // the two to find the children that are new.
    sub.freshWindow = true;
    Json frame = {{"op", sub.query ? "query" : "listen"}, {"sub", id}, {"path", sub.pathText}};
    if (sub.query) {
      frame["orderBy"] = sub.childQuery.orderByChild;
      frame["limit"] = sub.childQuery.limit;
    }
    sendControl(std::move(frame), Control{Control::Kind::Listen, id});
  }

  void closed(uint64_t s) {
    // A late close of an earlier session must not take down the current one.
    if (s != session) return;
    const bool wasReady = ready();
    session = 0;
    phase = Phase::Offline;
    // The entries stay queued, so own writes remain visible to subscribers while offline; only
    // their ids are void.
    for (auto& o : outbox) o.requestId = 0;
    auto pending = std::move(control);
    control.clear();
    // Pings and logins have a caller waiting and are answered now. Listens and on-disconnect
    // requests can be dropped, as becomeReady rebuilds them from subs and onDisconnect, and an
    // unlisten has no meaning on a new session.
    for (auto& [id, c] : pending) {
      if (c.kind == Control::Kind::Ping && c.done) post([done = c.done](Core&) { done(false); });
      // The service may or may not have checked it; either way the next sign-in says the binding.
      if (c.kind == Control::Kind::Login && c.login) {
        post([done = c.login](Core&) { done(LoginResult::Unavailable); });
      }
    }
    finishSignIn(false);
    if (wasReady) setNetworkState(false);
  }

  void attemptFailed() { finishSignIn(false); }

  // ---- frames from the service

  void frame(uint64_t s, const std::string& text) {
    if (s != session) return;
    // Counts malformed frames too, but not those of an earlier session.
    ++framesReceived;
    // Covers the handling as well as the parsing: a missing field that makes at() throw deep in an
    // event costs that one frame, not the connection.
    try {
      Json f = Json::parse(text);
      if (!f.is_object() || !f.contains("op") || !f["op"].is_string()) throw std::runtime_error("no op");
      const std::string& op = f["op"].get_ref<const std::string&>();
      if (op == "ack" || op == "error") {
        reply(f, op == "ack");
      } else if (op == "value" || op == "delta" || op == "children") {
        event(f, op);
      }  // unknown events are ignored: later minor versions may add some
    } catch (const std::exception& e) {
      log(std::string("database: ignored a malformed frame from the service (") + e.what() + ")");
    }
  }

  void reply(const Json& f, bool ok) {
    if (!f.contains("id") || !f["id"].is_number_unsigned()) {
      // An error without an id belongs to no request, so it can only be logged.
      if (!ok) log("database: service error: " + f.value("code", std::string()) + " " + f.value("message", std::string()));
      return;
    }
    const uint64_t id = f["id"].get<uint64_t>();
    if (auto it = control.find(id); it != control.end()) {
      Control c = std::move(it->second);
      // Erased before handling, because the reply may send new control requests and so change the
      // map.
      control.erase(it);
      return controlReply(c, f, ok);
    }
    for (auto it = outbox.begin(); it != outbox.end(); ++it) {
      if (it->requestId != id) continue;
      Outgoing o = std::move(*it);
      // Must come before outgoingReply: layers() then no longer sees this write, which is how an
      // answered write leaves the local view.
      outbox.erase(it);
      return outgoingReply(o, f, ok);
    }
  }

  std::string describe(const Json& f) {
    return f.value("code", std::string("error")) + ": " + f.value("message", std::string());
  }

  void controlReply(Control& c, const Json& f, bool ok) {
    switch (c.kind) {
      case Control::Kind::Hello:
        if (!ok) {
          log("database: the service refused the session: " + describe(f));
          return;
        }
        resumeToken = f.value("session", std::string());
        if (!credential.empty() || wantSignIn) {
          sendSignIn();
        } else {
          becomeReady();
        }
        return;
      case Control::Kind::SignIn:
        if (ok) {
          if (f.contains("credential") && f["credential"].is_string()) {
            credential = f["credential"].get<std::string>();
            if (!storeDeviceCredential(options.credentialFile, credential)) {
              log("database: could not store the device credential");
            }
          }
          device = f.value("device", std::string());
          // The device's account binding; a logout still on its way is about to end it.
          user = hasLogoutQueued() ? std::string() : f.value("user", std::string());
          signedIn = true;
          finishSignIn(true);
        } else if (f.value("code", std::string()) == "auth_failed" && !credential.empty()) {
          // The service does not know this device (its data was reset): become a new one.
          credential.clear();
          storeDeviceCredential(options.credentialFile, "");
          return sendSignIn();
        } else {
          log("database: sign-in refused: " + describe(f));
          finishSignIn(false);
        }
        if (phase == Phase::SigningIn) {
          // The operator right is the session's own: earned again on every one.
          if (!options.operatorCredential.empty()) {
            return sendControl({{"op", "operator"}, {"credential", options.operatorCredential}},
                               Control{Control::Kind::Operator});
          }
          becomeReady();
        }
        return;
      case Control::Kind::Operator:
        if (!ok) log("database: operator credential refused: " + describe(f));
        becomeReady();
        return;
      case Control::Kind::Listen:
        if (!ok) {
          log("database: subscription refused: " + describe(f));
          // The handler still hears a first value, as it waits for one.
          if (auto it = subs.find(c.sub); it != subs.end() && !it->second.query && !it->second.haveConfirmed) {
            it->second.haveConfirmed = true;
            refresh(c.sub, it->second, layers());
          }
        }
        return;
      case Control::Kind::Ping:
        if (c.done) post([done = c.done, ok](Core&) { done(ok); });
        return;
      case Control::Kind::Login: {
        LoginResult result = LoginResult::Accepted;
        if (ok) {
          // A logout issued after this login is still on its way: it ends the binding again.
          if (!hasLogoutQueued()) user = c.user;
        } else {
          const std::string code = f.value("code", std::string());
          // A stored password the service cannot check (auth_failed) opens with no typed one.
          result = code == "user_not_found"                              ? LoginResult::NoSuchUser
                   : code == "wrong_password" || code == "auth_failed" ? LoginResult::WrongPassword
                   : code == "rate_limited"                            ? LoginResult::TooManyAttempts
                                                                         : LoginResult::Unavailable;
          if (result == LoginResult::Unavailable) log("database: login not checked: " + describe(f));
        }
        if (c.login) post([done = std::move(c.login), result](Core&) { done(result); });
        return;
      }
      case Control::Kind::Unlisten:
      case Control::Kind::OnDisconnect:
        if (!ok) log("database: request refused: " + describe(f));
        return;
    }
  }

  void outgoingReply(Outgoing& o, const Json& f, bool ok) {
    switch (o.kind) {
      case Outgoing::Kind::Write:
        // Acknowledged: its events have arrived already, so the confirmed values hold it.
        // Refused: nothing changed at the service, and the layer without it reverts it.
        if (!ok) log("database: write refused: " + describe(f));
        refreshTouched(o.batch);
        return;
      case Outgoing::Kind::Create: {
        if (!ok) log("database: create refused: " + describe(f));
        // The caller hears false both when the service refused the request and when it accepted it
        // but created nothing; only the refusal is logged.
        const bool created = ok && f.value("created", false);
        // A registration (create of users/<name>) binds the connection: the ack names the user.
        if (created && f.contains("user") && f["user"].is_string() && !hasLogoutQueued()) {
          user = f["user"].get<std::string>();
        }
        post([done = std::move(o.created), created](Core&) { done(created); });
        return;
      }
      case Outgoing::Kind::UpdateIf: {
        // Applied: its events have arrived already (they come before the ack).
        if (!ok) log("database: updateIf refused: " + describe(f));
        const bool applied = ok && f.value("applied", false);
        PathValues found;
        // Values are passed on only when the service accepted the request but did not apply it. A
        // refused request gives done(false) with an empty map.
        if (ok && !applied && f.contains("found") && f["found"].is_object()) {
          for (const auto& [key, value] : f["found"].items()) found[key] = value;
        }
        post([done = std::move(o.decided), applied, found = std::move(found)](Core&) {
          if (done) done(applied, found);
        });
        return;
      }
      case Outgoing::Kind::Logout:
        if (!ok) log("database: logout refused: " + describe(f));
        return;
      case Outgoing::Kind::Get: {
        db::NodePtr node;
        std::string error;
        // A refused or unreadable read still answers its caller, with a null node under the
        // requested key.
        if (!ok) {
          log("database: read refused: " + describe(f));
        } else if (!db::nodeFromJson(f.contains("value") ? f["value"] : Json(), db::kMaxDepth, &node, &error)) {
          log("database: ignored a malformed value: " + error);
          node = nullptr;
        }
        Snapshot snapshot(lastKey(o.path), std::move(node));
        post([done = std::move(o.got), snapshot = std::move(snapshot)](Core&) { done(snapshot); });
        return;
      }
    }
  }

  void event(const Json& f, const std::string& op) {
    const uint64_t id = f.at("sub").get<uint64_t>();
    auto it = subs.find(id);
    if (it == subs.end()) return;  // ended since
    Sub& sub = it->second;
    if (op == "children") return childrenEvent(id, sub, f);
    if (sub.query) return;
    // Starts from the confirmed value because a delta is applied on top of it, and replaces that
    // value only after success, so a bad frame leaves the last good one in place.
    db::NodePtr node = sub.confirmed;
    std::string error;
    // A delta that arrives before any value is rejected, as there is nothing to apply it to.
    bool ok = op == "value" ? db::nodeFromJson(f.at("value"), db::kMaxDepth, &node, &error)
                            : sub.haveConfirmed && applyDeltaChanges(f.at("changes"), &node, &error);
    if (!ok) {
      log("database: ignored a malformed " + op + " frame: " + error);
      return;
    }
    sub.confirmed = std::move(node);
    sub.haveConfirmed = true;
    refresh(id, sub, layers());
  }

  void childrenEvent(uint64_t id, Sub& sub, const Json& f) {
    if (!sub.query) return;
    std::vector<std::pair<std::string, db::NodePtr>> added;
    // The whole list is parsed before the window is touched, so one bad entry rejects the frame
    // without a half-made update.
    for (const auto& entry : f.at("added")) {
      db::NodePtr node;
      std::string error;
      if (!entry.is_array() || entry.size() != 2 || !entry[0].is_string() ||
          !db::nodeFromJson(entry[1], db::kMaxDepth, &node, &error)) {
        throw std::runtime_error("bad child entry");
      }
      added.emplace_back(entry[0].get<std::string>(), std::move(node));
    }
    // With an old window of a and b and a new one of b and c, only c is delivered and the window
    // becomes b and c. A child that left while the connection was down is dropped silently.
    if (sub.freshWindow) {
      // A whole window (first answer, or again after a reconnection): only children that were
      // not in the window before are new to the handler.
      std::set<std::string> window;
      for (auto& [key, node] : added) {
        window.insert(key);
        if (!sub.window.count(key)) deliverChild(id, Snapshot(key, node));
      }
      sub.window = std::move(window);
      sub.freshWindow = false;
      return;
    }
    // Removals go first so that a key in both lists leaves the window, enters it again and is
    // delivered anew; the other way round it would end up missing from the window.
    if (f.contains("removed")) {
      for (const auto& key : f["removed"]) {
        if (key.is_string()) sub.window.erase(key.get<std::string>());
      }
    }
    for (auto& [key, node] : added) {
      if (sub.window.insert(key).second) deliverChild(id, Snapshot(key, node));
    }
  }

  // Counts a logout already sent but not yet answered. Replies that name a user check this, so
  // that they do not bring back an account the caller has just left.
  bool hasLogoutQueued() const {
    return std::any_of(outbox.begin(), outbox.end(), [](const Outgoing& o) { return o.kind == Outgoing::Kind::Logout; });
  }

  // ---- calls

  // Queues a request that survives reconnection; sends it now when the session is up.
  void queue(Outgoing o) {
    // The entry is stored whether or not it was sent, since it must be there to match the reply
    // and to be replayed.
    if (ready()) o.requestId = sendRequest(o.frame);
    outbox.push_back(std::move(o));
  }

  void write(Json frame, db::WriteBatch batch) {
    Outgoing o;
    o.kind = Outgoing::Kind::Write;
    o.frame = std::move(frame);
    o.batch = std::move(batch);
    queue(std::move(o));
    // The batch was moved into the queue, so it is read back from its new place, where layers()
    // now includes it.
    refreshTouched(outbox.back().batch);
  }

  std::optional<db::Path> checkPath(std::string_view path, const char* what) {
    std::string error;
    auto parsed = db::parsePath(path, &error);
    if (!parsed) log(std::string("database: ") + what + " refused: " + error);
    return parsed;
  }

  // A live value subscription whose cache covers path (offline reads).
  const Sub* coveringSub(const db::Path& path) const {
    // Queries do not qualify, because they remember the keys of their window and no values. A
    // subscription at rooms/7 covers a read of rooms/7/title.
    for (const auto& [id, sub] : subs) {
      if (!sub.query && sub.haveConfirmed && db::isPrefix(sub.path, path)) return &sub;
    }
    return nullptr;
  }
};

RemoteDatabase::RemoteDatabase(EventLoop& loop, RemoteDatabaseOptions options)
    : core_(std::make_shared<Core>(loop, std::move(options))) {
  Core& core = *core_;
  core.credential = loadDeviceCredential(core.options.credentialFile);
  RemoteTransportOptions transportOptions;
  transportOptions.backoffMinMs = core.options.backoffMinMs;
  transportOptions.backoffMaxMs = core.options.backoffMaxMs;
  transportOptions.connectTimeoutMs = core.options.connectTimeoutMs;
  transportOptions.idleTimeoutMs = core.options.idleTimeoutMs;
  const std::optional<net::WebSocketUrl> url = net::parseWebSocketUrl(core.options.url);
  if (url) {
    transportOptions.host = url->host;
    transportOptions.port = url->port;
    transportOptions.target = url->target;
  }
  // Handlers run on the network thread: each posts into the loop, and does nothing once the
  // database is gone.
  std::weak_ptr<Core> weak = core_;
  EventLoop* l = &loop;
  auto toLoop = [weak, l](std::function<void(Core&)> fn) {
    l->post([weak, fn = std::move(fn)] {
      if (auto core = weak.lock()) fn(*core);
    });
  };
  RemoteTransport::Handlers handlers;
  handlers.opened = [toLoop](uint64_t s) { toLoop([s](Core& c) { c.opened(s); }); };
  handlers.frame = [toLoop](uint64_t s, std::string text) {
    toLoop([s, text = std::move(text)](Core& c) { c.frame(s, text); });
  };
  handlers.closed = [toLoop](uint64_t s) { toLoop([s](Core& c) { c.closed(s); }); };
  handlers.attemptFailed = [toLoop] { toLoop([](Core& c) { c.attemptFailed(); }); };
  // Created even when the url is unusable, just never started, so dropConnection can use the
  // pointer without a check.
  core.transport = std::make_unique<RemoteTransport>(transportOptions, std::move(handlers));
  if (url) {
    core.transport->start();
  } else {
    core.log("database: not a ws://HOST:PORT/ address: " + core.options.url);
  }
}

RemoteDatabase::~RemoteDatabase() {
  // Joins the network thread first, so that nothing posts into the loop afterwards.
  core_->transport.reset();
}

void RemoteDatabase::signInAnonymously(ResultHandler done) {
  Core& c = *core_;
  if (c.signedIn) {
    c.post([done = std::move(done)](Core&) { done(true); });
    return;
  }
  // The waiter is answered by whichever sign-in reply comes next, including one already on its way
  // when this is called.
  c.signInWaiters.push_back(std::move(done));
  c.wantSignIn = true;
  // Signed in on the current session when it is up; otherwise on the next one.
  if (c.ready()) c.sendSignIn();
}

// A device holding its credential counts as signed in: the connection signs it in again by
// itself on every (re)connection, so nothing waits for the first one.
bool RemoteDatabase::isSignedIn() const { return core_->signedIn || !core_->credential.empty(); }

void RemoteDatabase::logIn(std::string_view user, std::string_view password, LoginHandler done) {
  Core& c = *core_;
  // Between connecting and Ready a login also fails at once with Unavailable; the caller has to
  // try again.
  if (!c.ready()) {
    c.post([done = std::move(done)](Core&) { done(LoginResult::Unavailable); });
    return;
  }
  // Sent at once, never queued: a password is not kept to be replayed later. The frame is not
  // logged anywhere.
  Core::Control control{Core::Control::Kind::Login};
  control.login = std::move(done);
  // Kept because the acknowledgement is not read for a name: on success this becomes the bound
  // user.
  control.user = std::string(user);
  c.sendControl({{"op", "login"}, {"user", std::string(user)}, {"password", std::string(password)}}, std::move(control));
}

void RemoteDatabase::logOut() {
  Core& c = *core_;
  // Cleared before the service answers, so user() is empty at once even when offline, while the
  // logout itself waits in the queue.
  c.user.clear();
  Core::Outgoing o;
  o.kind = Core::Outgoing::Kind::Logout;
  o.frame = {{"op", "logout"}};
  c.queue(std::move(o));
}

std::string RemoteDatabase::user() const { return core_->user; }

void RemoteDatabase::get(std::string_view path, ValueHandler done) {
  Core& c = *core_;
  auto parsed = c.checkPath(path, "read");
  if (!parsed) {
    c.post([done = std::move(done)](Core&) { done(Snapshot()); });
    return;
  }
  // When Ready, the service is asked even if the cache covers the path. Otherwise the cache
  // answers if it can, and a read it cannot answer waits in the queue for the next session.
  if (!c.ready()) {
    if (const Core::Sub* sub = c.coveringSub(*parsed)) {
      // The covering value is layered first, so the read sees own pending writes. The last
      // argument is the depth already covered: for a subscription at rooms/7 and a read of
      // rooms/7/title it is 2, leaving title to descend.
      db::NodePtr value = db::nodeAt(layeredValue(sub->path, sub->confirmed, c.layers()), *parsed, sub->path.size());
      Snapshot snapshot(lastKey(*parsed), std::move(value));
      c.post([done = std::move(done), snapshot = std::move(snapshot)](Core&) { done(snapshot); });
      return;
    }
  }
  Core::Outgoing o;
  o.kind = Core::Outgoing::Kind::Get;
  o.frame = {{"op", "get"}, {"path", db::joinPath(*parsed)}};
  o.path = std::move(*parsed);
  o.got = std::move(done);
  c.queue(std::move(o));
}

void RemoteDatabase::set(std::string_view path, const Json& value) {
  Core& c = *core_;
  auto parsed = c.checkPath(path, "write");
  if (!parsed) return;
  db::WriteBatch batch;
  std::string error;
  if (!db::makeSetBatch(*parsed, value, &batch, &error)) return c.log("database: write refused: " + error);
  // A batch entry without a node means removal, so setting null goes out as remove.
  const bool removes = !batch.front().node;
  Json frame = removes ? Json{{"op", "remove"}, {"path", db::joinPath(*parsed)}}
                       : Json{{"op", "set"}, {"path", db::joinPath(*parsed)}, {"value", value}};
  c.write(std::move(frame), std::move(batch));
}

void RemoteDatabase::remove(std::string_view path) { set(path, nullptr); }

void RemoteDatabase::update(std::string_view basePath, const PathValues& values) {
  Core& c = *core_;
  auto base = c.checkPath(basePath, "update");
  if (!base) return;
  // An empty update changes nothing and sends nothing.
  if (values.empty()) return;
  std::vector<std::pair<std::string, Json>> entries(values.begin(), values.end());
  db::WriteBatch batch;
  std::string error;
  if (!db::makeWriteBatch(*base, entries, &batch, &error)) return c.log("database: update refused: " + error);
  Json relative = Json::object();
  for (const auto& [rel, value] : values) relative[rel] = value;
  c.write({{"op", "update"}, {"path", db::joinPath(*base)}, {"values", std::move(relative)}}, std::move(batch));
}

void RemoteDatabase::create(std::string_view path, const Json& value, ResultHandler done) {
  Core& c = *core_;
  auto parsed = c.checkPath(path, "create");
  db::WriteBatch batch;
  std::string error;
  // The batch serves only to check the value here. A create is not layered over the local view,
  // because whether it takes effect is for the service to decide.
  if (parsed && !db::makeSetBatch(*parsed, value, &batch, &error)) {
    c.log("database: create refused: " + error);
    parsed.reset();
  }
  // A value that comes down to no node leaves nothing to create, so it fails here without a
  // request.
  if (!parsed || !batch.front().node) {
    c.post([done = std::move(done)](Core&) { done(false); });
    return;
  }
  Core::Outgoing o;
  o.kind = Core::Outgoing::Kind::Create;
  o.frame = {{"op", "create"}, {"path", db::joinPath(*parsed)}, {"value", value}};
  o.created = std::move(done);
  c.queue(std::move(o));
}

void RemoteDatabase::updateIf(std::string_view basePath, const PathConditions& conditions, const PathValues& values,
                              ConditionalHandler done) {
  Core& c = *core_;
  // Moves done away, so it may run once; both uses return right after it.
  auto refuse = [&] { c.post([done = std::move(done)](Core&) { if (done) done(false, PathValues{}); }); };
  auto base = c.checkPath(basePath, "updateIf");
  if (!base) return refuse();
  db::WriteBatch batch;
  db::ConditionList checked;
  std::string error;
  // Conditions and values are checked before anything is queued. As with create, the batch is not
  // kept, and subscribers see the change only through the service's events.
  if (!db::makeWriteBatchFromMap(*base, values, &batch, &error) ||
      !db::makeConditions(*base, conditions, &checked, &error)) {
    c.log("database: updateIf refused: " + error);
    return refuse();
  }
  Json relativeValues = Json::object();
  for (const auto& [rel, value] : values) relativeValues[rel] = value;
  Json relativeConditions = Json::object();
  for (const auto& [rel, value] : conditions) relativeConditions[rel] = value;
  Core::Outgoing o;
  o.kind = Core::Outgoing::Kind::UpdateIf;
  o.frame = {{"op", "updateIf"},
             {"path", db::joinPath(*base)},
             {"conditions", std::move(relativeConditions)},
             {"values", std::move(relativeValues)}};
  o.decided = std::move(done);
  c.queue(std::move(o));
}

SubscriptionId RemoteDatabase::subscribe(std::string_view path, ValueHandler handler) {
  Core& c = *core_;
  auto parsed = c.checkPath(path, "subscription");
  if (!parsed) return {};
  const uint64_t id = c.nextSub++;
  Core::Sub sub;
  sub.path = *parsed;
  sub.pathText = db::joinPath(*parsed);
  sub.valueHandler = std::move(handler);
  if (!c.ready()) {
    // Offline: start from what another subscription already holds, when it covers this node.
    if (const Core::Sub* cover = c.coveringSub(*parsed)) {
      sub.haveConfirmed = true;
      // Takes the confirmed value rather than the layered one, because refresh lays the pending
      // writes over it; starting from a layered value would fix an own write as confirmed even if
      // it is refused later.
      sub.confirmed = db::nodeAt(cover->confirmed, *parsed, cover->path.size());
    }
  }
  auto& stored = c.subs.emplace(id, std::move(sub)).first->second;
  if (c.ready()) c.sendListen(id, stored);
  // On a live session this does nothing yet, as no value is confirmed. When offline with a
  // covering subscription it delivers the first value.
  c.refresh(id, stored, c.layers());
  return SubscriptionId{id};
}

SubscriptionId RemoteDatabase::subscribeChildAdded(std::string_view path, const ChildQuery& query,
                                                   ChildHandler handler) {
  Core& c = *core_;
  auto parsed = c.checkPath(path, "query");
  if (!parsed) return {};
  std::string error;
  auto orderBy = db::parsePath(query.orderByChild, &error);
  // Both ends are allowed: 1 and 10000 pass, 0 and 10001 are refused.
  if (!orderBy || query.limit == 0 || query.limit > 10000) {
    c.log("database: query refused: " + (orderBy ? std::string("limit out of 1..10000") : error));
    return {};
  }
  const uint64_t id = c.nextSub++;
  Core::Sub sub;
  sub.query = true;
  sub.path = *parsed;
  sub.pathText = db::joinPath(*parsed);
  sub.childQuery = query;
  sub.childHandler = std::move(handler);
  auto& stored = c.subs.emplace(id, std::move(sub)).first->second;
  // When not ready, nothing is delivered until becomeReady sends the query, as other subscriptions
  // are not used to fill it.
  if (c.ready()) c.sendListen(id, stored);
  return SubscriptionId{id};
}

void RemoteDatabase::unsubscribe(SubscriptionId id) {
  Core& c = *core_;
  // Deliveries already posted look the id up and find nothing, so the handler is not called after
  // this. An unknown or repeated id is ignored.
  if (!c.subs.erase(id.value)) return;
  // When not ready there is nothing to withdraw, since the next session lists only the
  // subscriptions still held.
  if (c.ready()) c.sendControl({{"op", "unlisten"}, {"sub", id.value}}, Core::Control{Core::Control::Kind::Unlisten});
}

void RemoteDatabase::onDisconnectSet(std::string_view path, const Json& value) {
  Core& c = *core_;
  auto parsed = c.checkPath(path, "on-disconnect write");
  if (!parsed) return;
  db::WriteBatch batch;
  std::string error;
  if (!db::makeSetBatch(*parsed, value, &batch, &error)) return c.log("database: on-disconnect write refused: " + error);
  const std::string text = db::joinPath(*parsed);
  // Registering a path again moves it to the end: a, b, then a leaves b, a, the same order in
  // which the service received the latest registrations.
  std::erase_if(c.onDisconnect, [&](const auto& entry) { return entry.first == text; });
  c.onDisconnect.emplace_back(text, value);
  if (c.ready()) {
    c.sendControl({{"op", "onDisconnectSet"}, {"path", text}, {"value", value}},
                  Core::Control{Core::Control::Kind::OnDisconnect});
  }
}

void RemoteDatabase::onDisconnectCancel(std::string_view path) {
  Core& c = *core_;
  auto parsed = c.checkPath(path, "on-disconnect cancel");
  if (!parsed) return;
  const std::string text = db::joinPath(*parsed);
  // Without a ready session this is the whole cancellation: the next session no longer registers
  // the path.
  std::erase_if(c.onDisconnect, [&](const auto& entry) { return entry.first == text; });
  if (c.ready()) {
    c.sendControl({{"op", "onDisconnectCancel"}, {"path", text}}, Core::Control{Core::Control::Kind::OnDisconnect});
  }
}

void RemoteDatabase::setNetworkStateHandler(ResultHandler handler) {
  Core& c = *core_;
  c.networkHandler = std::move(handler);
  ++c.networkHandlerGeneration;
  // The new handler is told the present state, so it need not wait for a change to learn it.
  c.setNetworkState(c.ready());
}

bool RemoteDatabase::isConnected() const { return core_->ready(); }

void RemoteDatabase::setConsoleSink(ConsoleSink sink) { core_->console = std::move(sink); }

// An outbox entry counts once whether sent or still queued, so offline writes keep this above
// zero.
size_t RemoteDatabase::outstandingRequests() const { return core_->outbox.size() + core_->control.size(); }

void RemoteDatabase::ping(ResultHandler done) {
  Core& c = *core_;
  if (!c.ready()) {
    c.post([done = std::move(done)](Core&) { done(false); });
    return;
  }
  // Kept in control, so a ping is not replayed: closed answers it with false if the session ends
  // first.
  c.sendControl({{"op", "ping"}}, Core::Control{Core::Control::Kind::Ping, 0, std::move(done)});
}

uint64_t RemoteDatabase::framesReceived() const { return core_->framesReceived; }

std::string RemoteDatabase::deviceId() const { return core_->device; }

void RemoteDatabase::dropConnection() { core_->transport->reconnect(); }

}  // namespace tarvola
