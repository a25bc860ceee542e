#include "server/service_core.h"

#include <algorithm>
#include <set>

#include "db/delta.h"
#include "db/stored_password.h"
#include "db/update.h"
#include "server/device_credentials.h"
#include "server/password_verifier.h"

namespace tarvola::server {
namespace {

using Json = nlohmann::json;

constexpr int64_t kProtocolVersion = 1;
constexpr char kServerName[] = "tarvola-db/0.1";
constexpr size_t kMaxDeltaWrites = 256;
// The frame's own envelope adds up to three levels ({"values": {"path": value}}) to a value.
constexpr size_t kEnvelopeLevels = 3;

// Nesting depth of JSON text, scanned before parsing so that no later stage sees absurd depths.
size_t textDepth(std::string_view text) {
  size_t depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == '}' || c == ']') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

std::string dumpFrame(const Json& frame) {
  // Replace, never throw: a message may quote a client's key that is not valid UTF-8.
  return frame.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool isRequestId(const Json& id) {
  return (id.is_number_unsigned() || (id.is_number_integer() && id.get<int64_t>() >= 0)) &&
         id.get<uint64_t>() < (uint64_t{1} << 53);
}

const std::string* stringField(const Json& frame, const char* name) {
  auto it = frame.find(name);
  return it != frame.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}

bool positiveInteger(const Json& frame, const char* name, uint64_t* out) {
  auto it = frame.find(name);
  if (it == frame.end() || !it->is_number_integer() || it->get<int64_t>() <= 0) return false;
  *out = it->get<uint64_t>();
  return true;
}

// Takes one from a count kept per key, dropping the key at zero.
void countDown(std::unordered_map<std::string, size_t>& counts, const std::string& key) {
  auto it = counts.find(key);
  if (it != counts.end() && --it->second == 0) counts.erase(it);
}


Json writesToJson(const db::WriteBatch& writes) {
  Json changes = Json::array();
  for (const auto& w : writes) changes.push_back({db::joinPath(w.path), db::nodeToJson(w.node)});
  return changes;
}

}  // namespace

// A frame that arrived while its connection waited for a login's check.
struct ServiceCore::Held {
  enum class Kind { Text, Binary, Oversized };  // Oversized: over maxFrameBytes, text not kept
  Kind kind = Kind::Text;
  std::string text;
};

struct ServiceCore::Session {
  SessionId id;
  std::shared_ptr<SessionSink> sink;
  std::string peer;
  std::string token;
  bool greeted = false;
  db::AuthIdentity who;
  size_t badInARow = 0;
  FailureBudget failures{0, 0};
  struct SubRef {
    uint64_t indexId;
    bool isQuery;
  };
  std::map<uint64_t, SubRef> subs;
  struct Registration {
    std::string path;
    db::WriteBatch batch;
    db::AuthIdentity who;
  };
  std::vector<Registration> onDisconnect;  // in registration order
  // A login's password is being checked: the frames after it wait in held, in arrival order.
  bool awaitingLogin = false;
  bool dispatching = false;  // one of its frames is being handled (a verifier may answer within it)
  bool discarding = false;   // closed for holding too much: nothing more is handled or answered
  std::deque<Held> held;
  size_t heldBytes = 0;  // of the texts in held; at most maxHeldBytes
};

// Marks a connection as handling one of its frames for a scope. At the end the connection is
// looked up again rather than touched through a reference: a sink may have ended it meanwhile.
class ServiceCore::Dispatching {
 public:
  Dispatching(ServiceCore& core, Session& session) : core_(core), id_(session.id) { session.dispatching = true; }
  ~Dispatching() {
    if (auto it = core_.sessions_.find(id_); it != core_.sessions_.end()) it->second->dispatching = false;
  }
  Dispatching(const Dispatching&) = delete;
  Dispatching& operator=(const Dispatching&) = delete;

 private:
  ServiceCore& core_;
  SessionId id_;
};

struct ServiceCore::Listener {
  SessionId session;
  uint64_t sub;
  db::Path path;
  db::NodePtr lastSent;
};

struct ServiceCore::SharedQuery {
  std::string key;
  std::unique_ptr<db::ChildWindow> window;
  std::set<std::pair<SessionId, uint64_t>> members;
};

ServiceCore::ServiceCore(Store& store, const db::Rules& rules, CoreLimits limits, NowMs now, Log log,
                         PasswordVerifier* verifier)
    : store_(store),
      rules_(rules),
      limits_(limits),
      now_(std::move(now)),
      log_(std::move(log)),
      ownVerifier_(verifier ? nullptr : std::make_unique<InlinePasswordVerifier>()),
      verifier_(verifier ? *verifier : *ownVerifier_) {
  limits_.maxDepth = std::min(limits_.maxDepth, db::kMaxDepth);
  store_.setDurableHandler([this] { release(); });
}

ServiceCore::~ServiceCore() { store_.setDurableHandler(nullptr); }

ServiceCore::SessionId ServiceCore::open(std::shared_ptr<SessionSink> sink, std::string peer) {
  auto session = std::make_unique<Session>();
  session->id = nextSession_++;
  session->sink = std::move(sink);
  session->peer = std::move(peer);
  session->token = "s-" + randomHex(16);
  session->failures = FailureBudget(limits_.failedLoginsPerSecond, limits_.failedLoginBurst);
  SessionId id = session->id;
  sessions_.emplace(id, std::move(session));
  return id;
}

void ServiceCore::receiveBinary(SessionId id) {
  auto it = sessions_.find(id);
  if (it == sessions_.end()) return;
  Session& session = *it->second;
  if (session.discarding) return;
  if (session.awaitingLogin || session.dispatching || !session.held.empty()) {
    return hold(session, Held{Held::Kind::Binary, {}});
  }
  dispatchBinary(session);
  drainHeld(id);
}

void ServiceCore::receive(SessionId id, std::string_view text) {
  auto it = sessions_.find(id);
  if (it == sessions_.end()) return;
  Session& session = *it->second;
  if (session.discarding) return;
  if (session.awaitingLogin || session.dispatching || !session.held.empty()) {
    if (text.size() > limits_.maxFrameBytes) return hold(session, Held{Held::Kind::Oversized, {}});
    return hold(session, Held{Held::Kind::Text, std::string(text)});
  }
  dispatchText(session, text);
  // Frames that arrived during it (the verifier answered within it).
  drainHeld(id);
}

void ServiceCore::hold(Session& session, Held frame) {
  if (session.held.size() >= limits_.maxHeldFrames || frame.text.size() > limits_.maxHeldBytes - session.heldBytes) {
    log_("closing " + session.peer + ": too many frames while its login is checked");
    session.discarding = true;  // the pending login's answer and every later frame are dropped too
    for (Held& held : session.held) wipeText(held.text);
    session.held.clear();
    session.heldBytes = 0;
    wipeText(frame.text);
    return emitClose(session.sink, 1008, "too many frames while a login is checked");
  }
  session.heldBytes += frame.text.size();
  session.held.push_back(std::move(frame));
}

void ServiceCore::drainHeld(SessionId id) {
  for (;;) {
    auto it = sessions_.find(id);
    if (it == sessions_.end()) return;
    Session& session = *it->second;
    if (session.awaitingLogin || session.dispatching || session.discarding || session.held.empty()) return;
    Held next = std::move(session.held.front());
    session.held.pop_front();
    session.heldBytes -= next.text.size();
    dispatch(session, next);
    wipeText(next.text);  // it may hold a later login's password
  }
}

void ServiceCore::dispatch(Session& session, Held& frame) {
  switch (frame.kind) {
    case Held::Kind::Text:
      return dispatchText(session, frame.text);
    case Held::Kind::Binary:
      return dispatchBinary(session);
    case Held::Kind::Oversized: {
      Dispatching dispatching(*this, session);
      return refuseOversized(session);
    }
  }
}

void ServiceCore::refuseOversized(Session& session) {
  fail(session, nullptr, "bad_frame", "frame over " + std::to_string(limits_.maxFrameBytes) + " bytes");
  emitClose(session.sink, 1009, "frame too big");
}

void ServiceCore::dispatchBinary(Session& session) {
  Dispatching dispatching(*this, session);
  fail(session, nullptr, "bad_frame", "binary messages are not part of the protocol");
}

void ServiceCore::dispatchText(Session& session, std::string_view text) {
  Dispatching dispatching(*this, session);
  if (text.size() > limits_.maxFrameBytes) return refuseOversized(session);
  if (textDepth(text) > limits_.maxDepth + kEnvelopeLevels) {
    fail(session, nullptr, "invalid_value", "value deeper than " + std::to_string(limits_.maxDepth) + " levels");
    return;
  }
  Json frame = Json::parse(text, nullptr, false);
  if (frame.is_discarded() || !frame.is_object()) {
    fail(session, nullptr, "bad_frame", "a frame is one JSON object");
    return;
  }
  Json id_ = frame.contains("id") ? frame["id"] : Json();
  if (!isRequestId(id_)) {
    fail(session, nullptr, "bad_request", "\"id\" must be a non-negative integer below 2^53");
    return;
  }
  try {
    handle(session, frame, id_);
  } catch (const std::exception& e) {
    // A defect, not the client's fault: answer it and keep the service and the tree as they were.
    log_(std::string("internal error on a frame: ") + e.what());
    fail(session, id_, "internal", "internal error");
  }
  // A login's password: its last copy of this frame (the verifier wipes its own).
  if (auto password = frame.find("password"); password != frame.end() && password->is_string()) {
    wipeText(password->get_ref<std::string&>());
  }
}

void ServiceCore::handle(Session& session, const Json& frame, const Json& id) {
  const std::string* op = stringField(frame, "op");
  if (!op) return fail(session, id, "bad_request", "\"op\" must be a string");
  if (!session.greeted) {
    if (*op == "hello") return hello(session, frame, id);
    fail(session, id, "hello_required", "the first frame must be hello");
    return emitClose(session.sink, 1008, "hello required");
  }
  if (*op == "get") return get(session, frame, id);
  if (*op == "set" || *op == "remove" || *op == "update" || *op == "create") return write(session, *op, frame, id);
  if (*op == "listen") return listen(session, frame, id);
  if (*op == "query") return query(session, frame, id);
  if (*op == "unlisten") return unlisten(session, frame, id);
  if (*op == "onDisconnectSet") return onDisconnectSet(session, frame, id);
  if (*op == "onDisconnectCancel") return onDisconnectCancel(session, frame, id);
  if (*op == "signIn") return signIn(session, frame, id);
  if (*op == "login") return login(session, frame, id);
  if (*op == "logout") return logout(session, frame, id);
  if (*op == "operator") return becomeOperator(session, frame, id);
  if (*op == "ping") return reply(session, id, {{"time", now_()}});
  if (*op == "hello") return fail(session, id, "bad_request", "hello was already received");
  fail(session, id, "unknown_op", "unknown op '" + *op + "'");
}

void ServiceCore::hello(Session& session, const Json& frame, const Json& id) {
  auto v = frame.find("v");
  if (v == frame.end() || !v->is_number_integer()) {
    fail(session, id, "bad_request", "hello needs the protocol version \"v\"");
    return emitClose(session.sink, 1008, "bad hello");
  }
  if (v->get<int64_t>() != kProtocolVersion) {
    emit(session.sink, {{"op", "error"}, {"id", id}, {"code", "unsupported_version"},
                        {"message", "this service speaks protocol version 1"}, {"supported", {kProtocolVersion}}});
    return emitClose(session.sink, 1002, "unsupported protocol version");
  }
  session.greeted = true;
  if (const std::string* resume = stringField(frame, "resume")) {
    for (auto& [otherId, other] : sessions_) {
      if (otherId != session.id && other->token == *resume) {
        auto sink = other->sink;
        endSession(otherId);  // its on-disconnect writes land before anything of this connection
        emitClose(sink, 1000, "resumed by a new connection");
        break;
      }
    }
  }
  reply(session, id,
        {{"v", kProtocolVersion},
         {"server", kServerName},
         {"session", session.token},
         {"time", now_()},
         {"limits",
          {{"maxFrameBytes", limits_.maxFrameBytes},
           {"maxDepth", limits_.maxDepth},
           {"maxKeyBytes", 768},
           {"framesPerSecond", limits_.framesPerSecond},
           {"burst", limits_.burst},
           {"idleTimeoutMs", limits_.idleTimeoutMs},
           {"maxSubscriptions", limits_.maxSubscriptions},
           {"maxOnDisconnect", limits_.maxOnDisconnect},
           {"maxOutgoingBytes", limits_.maxOutgoingBytes}}}});
}

void ServiceCore::signIn(Session& session, const Json& frame, const Json& id) {
  auto field = frame.find("credential");
  if (field == frame.end() || field->is_null()) {
    // A new device takes over the connection's user, so the client keeps it with the new credential.
    IssuedCredential issued = issueDeviceCredential();
    store_.addDevice(issued.device, issued.secretHash);
    session.who.device = issued.device;
    if (!session.who.user.empty()) store_.bindDeviceUser(issued.device, session.who.user);
    Json fields = {{"device", issued.device}, {"credential", issued.credential}, {"created", true}};
    if (!session.who.user.empty()) fields["user"] = session.who.user;
    return reply(session, id, std::move(fields));
  }
  if (!field->is_string()) return fail(session, id, "bad_request", "\"credential\" must be a string");
  std::string device, secret;
  if (!parseCredential(field->get<std::string>(), &device, &secret)) {
    return fail(session, id, "auth_failed", "malformed credential");
  }
  auto stored = store_.deviceSecretHash(device);
  if (!stored || !sameHash(*stored, hashSecret(secret))) {
    return fail(session, id, "auth_failed", "unknown credential");
  }
  // A known device brings its binding: the client signs in again after a restart or a
  // reconnection with the credential alone, and is the user it last logged in as (or nobody).
  session.who.device = device;
  session.who.user = store_.deviceUser(device);
  Json fields = {{"device", device}, {"created", false}};
  if (!session.who.user.empty()) fields["user"] = session.who.user;
  reply(session, id, std::move(fields));
}

void ServiceCore::bindUser(Session& session, const std::string& user) {
  session.who.user = user;
  if (!session.who.device.empty()) store_.bindDeviceUser(session.who.device, user);
}

// Passwords and credentials in these frames are never logged, stored or echoed.
void ServiceCore::login(Session& session, const Json& frame, const Json& id) {
  const std::string* user = stringField(frame, "user");
  const std::string* password = stringField(frame, "password");
  if (!user || !password) return fail(session, id, "bad_request", "login needs \"user\" and \"password\" strings");
  auto key = db::parsePath(*user);
  if (!key || key->size() != 1) {
    return fail(session, id, "bad_request", "\"user\" must be one valid key");
  }
  if (!loginAllowed(session, *user)) return fail(session, id, "rate_limited", "too many failed attempts; retry later");
  auto refuse = [&](const char* code, const char* message) {
    session.failures.failed(now_());
    userFailures(*user).failed(now_());
    fail(session, id, code, message);
  };
  // The check the in-memory database makes (db::checkLogin), in two steps: the lookup is cheap and
  // answered now; the password check goes to the verifier, which may answer later.
  db::NodePtr stored = db::nodeAt(store_.root(), db::Path{"users", *user, "password"});
  if (!stored) return refuse("user_not_found", "no such user");
  Json storedText = db::nodeToJson(stored);
  if (!storedText.is_string()) return refuse("auth_failed", "the stored password cannot be checked");

  // Until the answer, this connection's later frames wait (receive), and the check counts against
  // the name's budget (loginAllowed).
  session.awaitingLogin = true;
  ++loginsBeingChecked_[*user];
  auto done = [this, alive = std::weak_ptr<const char>(alive_), sessionId = session.id, user = *user, id,
               stored](db::PasswordCheck result) {
    if (alive.lock()) loginChecked(sessionId, user, id, stored, result);
  };
  // The verifier may answer within this call (InlinePasswordVerifier): loginChecked then finds the
  // connection dispatching and leaves its held frames to receive().
  bool taken = false;
  try {
    taken = verifier_.verify(std::move(storedText.get_ref<std::string&>()), *password, std::move(done));
  } catch (const std::exception& e) {
    // Out of memory queueing the check, say: nothing was checked, so nothing waits and nothing is
    // charged, and the connection goes on.
    log_(std::string("a login could not be checked: ") + e.what());
  }
  if (taken) return;
  session.awaitingLogin = false;
  countDown(loginsBeingChecked_, *user);
  // Nothing was checked, so nothing is charged to either budget.
  fail(session, id, "unavailable", "the service is busy checking logins; retry shortly");
}

void ServiceCore::loginChecked(SessionId sessionId, const std::string& user, const Json& id,
                               const db::NodePtr& checked, db::PasswordCheck result) {
  bool answered = false;
  try {
    countDown(loginsBeingChecked_, user);
    // The password changed, or the account went, while the check ran: the typed password matched
    // one that no longer opens anything.
    if (result == db::PasswordCheck::Match &&
        !db::deepEqual(checked, db::nodeAt(store_.root(), db::Path{"users", user, "password"}))) {
      result = db::PasswordCheck::Mismatch;
    }
    const int64_t now = now_();
    // Charged even when the connection has gone: closing it cannot hide a guess from the name's budget.
    if (result != db::PasswordCheck::Match) userFailures(user).failed(now);
    auto it = sessions_.find(sessionId);
    if (it == sessions_.end()) return;  // closed meanwhile: nobody to answer
    Session& session = *it->second;
    session.awaitingLogin = false;
    if (session.discarding) return;  // closed for holding too much: neither answered nor bound
    switch (result) {
      case db::PasswordCheck::Match:
        bindUser(session, user);
        reply(session, id, {{"user", user}});
        break;
      case db::PasswordCheck::Mismatch:
        session.failures.failed(now);
        fail(session, id, "wrong_password", "wrong password");
        break;
      case db::PasswordCheck::Unusable:
        session.failures.failed(now);
        fail(session, id, "auth_failed", "the stored password cannot be checked");
        break;
    }
    answered = true;
  } catch (const std::exception& e) {
    // Called from the event loop: a defect here must not stop the service nor stall the connection.
    log_(std::string("internal error answering a login: ") + e.what());
  }
  auto it = sessions_.find(sessionId);
  if (it == sessions_.end()) return;
  Session& session = *it->second;
  session.awaitingLogin = false;
  if (session.discarding) return;
  if (!answered) fail(session, id, "internal", "internal error");
  if (!session.dispatching) drainHeld(sessionId);
}

bool ServiceCore::loginAllowed(Session& session, const std::string& user) {
  FailureBudget& forUser = userFailures(user);
  const int64_t now = now_();
  if (!session.failures.allows(now)) return false;
  auto checking = loginsBeingChecked_.find(user);
  if (checking == loginsBeingChecked_.end()) return forUser.allows(now);
  FailureBudget ifTheyAllFail = forUser;
  for (size_t i = 0; i < checking->second && ifTheyAllFail.allows(now); ++i) ifTheyAllFail.failed(now);
  return ifTheyAllFail.allows(now);
}

FailureBudget& ServiceCore::userFailures(const std::string& user) {
  auto it = userFailures_.find(user);
  if (it != userFailures_.end()) return it->second;
  if (userFailures_.size() >= limits_.maxUsersWithFailures) {
    // Forget the names that have recovered; if every one is still spent, forget one anyway, so a
    // flood of made-up names cannot grow this without bound.
    const int64_t now = now_();
    for (auto it = userFailures_.begin(); it != userFailures_.end();) {
      it = it->second.full(now) ? userFailures_.erase(it) : std::next(it);
    }
    if (userFailures_.size() >= limits_.maxUsersWithFailures) userFailures_.erase(userFailures_.begin());
  }
  return userFailures_
      .emplace(user, FailureBudget(limits_.failedLoginsPerSecondPerUser, limits_.failedLoginBurstPerUser))
      .first->second;
}

void ServiceCore::logout(Session& session, const Json&, const Json& id) {
  bindUser(session, "");
  session.who.isOperator = false;  // operator rights are never kept beyond the connection
  reply(session, id, {});
}

void ServiceCore::becomeOperator(Session& session, const Json& frame, const Json& id) {
  const std::string* credential = stringField(frame, "credential");
  if (!credential) return fail(session, id, "bad_request", "\"credential\" must be a string");
  if (!operator_.enabled()) return fail(session, id, "operator_disabled", "this service has no operator credential");
  if (!session.failures.allows(now_())) return fail(session, id, "rate_limited", "too many failed attempts; retry later");
  if (!operator_.matches(*credential)) {
    session.failures.failed(now_());
    return fail(session, id, "auth_failed", "wrong operator credential");
  }
  session.who.isOperator = true;
  reply(session, id, {{"operator", true}});
}

namespace {

// The path field of a request; allowRoot for ops that may address the root.
std::optional<db::Path> requestPath(const Json& frame, bool allowRoot, std::string* code, std::string* why) {
  const std::string* text = stringField(frame, "path");
  if (!text) {
    *code = "bad_request";
    *why = "\"path\" must be a string";
    return std::nullopt;
  }
  auto path = db::parsePath(*text, why, allowRoot);
  if (!path) {
    *code = "invalid_path";
  } else if (path->size() > db::kMaxDepth) {
    *code = "invalid_path";
    *why = "path deeper than 32 levels";
    return std::nullopt;
  }
  return path;
}

}  // namespace

void ServiceCore::get(Session& session, const Json& frame, const Json& id) {
  std::string code, why;
  auto path = requestPath(frame, true, &code, &why);
  if (!path) return fail(session, id, code, why);
  if (!rules_.canRead(session.who, *path)) return fail(session, id, "permission_denied", "read denied at " + db::joinPath(*path));
  db::NodePtr node = visible(session.who, *path, db::nodeAt(store_.root(), *path));
  reply(session, id, {{"value", db::nodeToJson(node)}, {"rev", store_.revision()}});
}

void ServiceCore::write(Session& session, const std::string& op, const Json& frame, const Json& id) {
  std::string code, why;
  auto path = requestPath(frame, op == "update", &code, &why);
  if (!path) return fail(session, id, code, why);
  if (path->empty() && op != "update") return fail(session, id, "invalid_path", "the root cannot be " + op + "d");

  std::vector<std::pair<std::string, Json>> values;
  if (op == "update") {
    auto it = frame.find("values");
    if (it == frame.end() || !it->is_object()) return fail(session, id, "bad_request", "\"values\" must be an object");
    if (it->empty()) return fail(session, id, "bad_request", "an update needs at least one path");
    for (auto& [rel, value] : it->items()) values.emplace_back(rel, value);
  } else if (op == "remove") {
    values.emplace_back("", nullptr);
  } else {
    auto it = frame.find("value");
    if (it == frame.end()) return fail(session, id, "bad_request", "\"value\" is required");
    values.emplace_back("", *it);
  }
  db::WriteBatch batch;
  if (!db::makeWriteBatch(*path, values, &batch, &why)) {
    // The engine's reasons name a path or a value; tell them apart for the client's sake.
    bool pathFault = why.find("path") != std::string::npos || why.find("key") != std::string::npos ||
                     why.find("overlap") != std::string::npos || why.find("below") != std::string::npos;
    bool valueFault = why.find("value") != std::string::npos || why.find("deep") != std::string::npos;
    return fail(session, id, pathFault && !valueFault ? "invalid_path" : "invalid_value", why);
  }
  // Registration: a create of users/<name> where no account is makes the connection <name>, so
  // the rules see it with that identity (the owner's rights) and it stays bound afterwards. A
  // record without a password is no account (others' inbox or friend writes to a free name): the
  // registration replaces it, or anyone could make a name unregistrable by writing to it.
  db::AuthIdentity who = session.who;
  bool registers = false;
  if (op == "create") {
    if (batch.size() != 1 || !batch[0].node) return fail(session, id, "invalid_value", "create needs a value that stores something");
    const bool registration = path->size() == 2 && (*path)[0] == "users";
    const bool taken = registration ? db::holdsAccount(store_.root(), (*path)[1]) : db::nodeAt(store_.root(), *path) != nullptr;
    if (taken) {
      // "Already there" tells what is there: only to a connection that may read the path or could
      // have written it. Anyone else gets the refusal an absent path would give. (Whether a name is
      // registered is public: it is what registration answers.)
      std::string denied;
      if (!registration && !rules_.canRead(who, *path) && !rules_.canWrite(who, store_.root(), batch, &denied)) {
        return fail(session, id, "permission_denied", "write denied at " + denied);
      }
      return reply(session, id, {{"created", false}, {"rev", store_.revision()}});
    }
    if (registration) {
      registers = true;
      who.user = (*path)[1];
    }
  }
  std::string denied;
  if (!rules_.canWrite(who, store_.root(), batch, &denied)) {
    return fail(session, id, "permission_denied", "write denied at " + denied);
  }
  commit(batch);
  Json fields = {{"rev", store_.revision()}};
  if (op == "create") fields["created"] = true;
  if (registers) {
    // The name was free, so any device still bound to it belonged to an account that is gone: it
    // must not come back as the new owner.
    for (const std::string& device : store_.devicesBoundTo(who.user)) {
      if (device != session.who.device) store_.bindDeviceUser(device, "");
    }
    bindUser(session, who.user);
    fields["user"] = who.user;
  }
  reply(session, id, std::move(fields));
}

void ServiceCore::commit(const db::WriteBatch& batch) {
  db::UpdateResult result = store_.apply(batch);
  if (result.changed.empty()) return;
  const uint64_t rev = store_.revision();
  for (uint64_t indexId : index_.affected(result.changed)) {
    if (auto l = listeners_.find(indexId); l != listeners_.end()) {
      Listener& listener = l->second;
      auto s = sessions_.find(listener.session);
      if (s == sessions_.end()) continue;
      db::NodePtr now = visible(s->second->who, listener.path, db::nodeAt(result.root, listener.path));
      if (db::deepEqual(now, listener.lastSent)) continue;
      db::WriteBatch changes = db::computeDelta(listener.lastSent, now, {}, kMaxDeltaWrites);
      listener.lastSent = now;
      emit(s->second->sink, {{"op", "delta"}, {"sub", listener.sub}, {"rev", rev}, {"changes", writesToJson(changes)}});
    } else if (auto q = queries_.find(indexId); q != queries_.end()) {
      SharedQuery& shared = q->second;
      db::ChildWindow::Events events = shared.window->update(result.root, result.changed);
      if (events.added.empty() && events.removed.empty()) continue;
      for (const auto& [sessionId, sub] : shared.members) {
        auto s = sessions_.find(sessionId);
        if (s == sessions_.end()) continue;
        Json added = Json::array();
        for (const auto& child : events.added) {
          db::Path childPath = shared.window->path();
          childPath.push_back(child.key);
          added.push_back({child.key, db::nodeToJson(visible(s->second->who, childPath, child.node))});
        }
        emit(s->second->sink, {{"op", "children"}, {"sub", sub}, {"rev", rev}, {"added", std::move(added)},
                               {"removed", events.removed}});
      }
    }
  }
}

db::NodePtr ServiceCore::visible(const db::AuthIdentity& who, const db::Path& path, const db::NodePtr& node) const {
  return rules_.mayHideBelow(path) ? rules_.filterRead(who, path, node) : node;
}

void ServiceCore::listen(Session& session, const Json& frame, const Json& id) {
  uint64_t sub = 0;
  if (!positiveInteger(frame, "sub", &sub)) return fail(session, id, "bad_request", "\"sub\" must be a positive integer");
  std::string code, why;
  auto path = requestPath(frame, true, &code, &why);
  if (!path) return fail(session, id, code, why);
  if (session.subs.count(sub)) return fail(session, id, "duplicate_subscription", "sub " + std::to_string(sub) + " is live");
  if (session.subs.size() >= limits_.maxSubscriptions) return fail(session, id, "too_many_subscriptions", "subscription limit reached");
  if (!rules_.canRead(session.who, *path)) return fail(session, id, "permission_denied", "read denied at " + db::joinPath(*path));
  uint64_t indexId = nextIndexId_++;
  db::NodePtr value = visible(session.who, *path, db::nodeAt(store_.root(), *path));
  listeners_.emplace(indexId, Listener{session.id, sub, *path, value});
  index_.add(indexId, *path);
  session.subs[sub] = {indexId, false};
  emit(session.sink, {{"op", "value"}, {"sub", sub}, {"rev", store_.revision()}, {"value", db::nodeToJson(value)}});
  reply(session, id, {{"rev", store_.revision()}});
}

void ServiceCore::query(Session& session, const Json& frame, const Json& id) {
  uint64_t sub = 0, limit = 0;
  if (!positiveInteger(frame, "sub", &sub)) return fail(session, id, "bad_request", "\"sub\" must be a positive integer");
  std::string code, why;
  auto path = requestPath(frame, true, &code, &why);
  if (!path) return fail(session, id, code, why);
  const std::string* orderByText = stringField(frame, "orderBy");
  if (!orderByText) return fail(session, id, "bad_request", "\"orderBy\" must be a string");
  auto orderBy = db::parsePath(*orderByText, &why);
  if (!orderBy || path->size() + 1 + orderBy->size() > db::kMaxDepth) {
    return fail(session, id, "invalid_query", "bad orderBy: " + why);
  }
  if (!positiveInteger(frame, "limit", &limit) || limit > limits_.maxQueryLimit) {
    return fail(session, id, "invalid_query", "\"limit\" must be 1.." + std::to_string(limits_.maxQueryLimit));
  }
  if (session.subs.count(sub)) return fail(session, id, "duplicate_subscription", "sub " + std::to_string(sub) + " is live");
  if (session.subs.size() >= limits_.maxSubscriptions) return fail(session, id, "too_many_subscriptions", "subscription limit reached");
  if (!rules_.canRead(session.who, *path)) return fail(session, id, "permission_denied", "read denied at " + db::joinPath(*path));

  // Identical queries share one window: it is kept up to date once per update, not per viewer.
  std::string key = db::joinPath(*path) + '\n' + db::joinPath(*orderBy) + '\n' + std::to_string(limit);
  uint64_t indexId;
  if (auto found = queryByKey_.find(key); found != queryByKey_.end()) {
    indexId = found->second;
  } else {
    indexId = nextIndexId_++;
    SharedQuery shared{key, std::make_unique<db::ChildWindow>(*path, *orderBy, limit), {}};
    shared.window->reset(store_.root());
    queries_.emplace(indexId, std::move(shared));
    queryByKey_[key] = indexId;
    index_.add(indexId, *path);
  }
  SharedQuery& shared = queries_.at(indexId);
  shared.members.insert({session.id, sub});
  session.subs[sub] = {indexId, true};
  Json added = Json::array();
  for (const auto& child : shared.window->window()) {
    db::Path childPath = *path;
    childPath.push_back(child.key);
    added.push_back({child.key, db::nodeToJson(visible(session.who, childPath, child.node))});
  }
  emit(session.sink, {{"op", "children"}, {"sub", sub}, {"rev", store_.revision()}, {"added", std::move(added)},
                      {"removed", Json::array()}});
  reply(session, id, {{"rev", store_.revision()}});
}

void ServiceCore::unlisten(Session& session, const Json& frame, const Json& id) {
  uint64_t sub = 0;
  if (!positiveInteger(frame, "sub", &sub)) return fail(session, id, "bad_request", "\"sub\" must be a positive integer");
  dropSubscription(session, sub);
  reply(session, id, {});
}

void ServiceCore::dropSubscription(Session& session, uint64_t sub) {
  auto it = session.subs.find(sub);
  if (it == session.subs.end()) return;
  uint64_t indexId = it->second.indexId;
  if (it->second.isQuery) {
    SharedQuery& shared = queries_.at(indexId);
    shared.members.erase({session.id, sub});
    if (shared.members.empty()) {
      queryByKey_.erase(shared.key);
      queries_.erase(indexId);
      index_.remove(indexId);
    }
  } else {
    listeners_.erase(indexId);
    index_.remove(indexId);
  }
  session.subs.erase(it);
}

void ServiceCore::onDisconnectSet(Session& session, const Json& frame, const Json& id) {
  std::string code, why;
  auto path = requestPath(frame, false, &code, &why);
  if (!path) return fail(session, id, code, why);
  auto value = frame.find("value");
  if (value == frame.end()) return fail(session, id, "bad_request", "\"value\" is required");
  db::WriteBatch batch;
  std::vector<std::pair<std::string, Json>> values{{"", *value}};
  if (!db::makeWriteBatch(*path, values, &batch, &why)) return fail(session, id, "invalid_value", why);
  // Checked against the tree as it is now; checked again when it runs.
  std::string denied;
  if (!rules_.canWrite(session.who, store_.root(), batch, &denied)) {
    return fail(session, id, "permission_denied", "write denied at " + denied);
  }
  std::string key = db::joinPath(*path);
  auto& regs = session.onDisconnect;
  auto existing = std::find_if(regs.begin(), regs.end(), [&](const auto& r) { return r.path == key; });
  if (existing != regs.end()) {
    regs.erase(existing);
  } else if (regs.size() >= limits_.maxOnDisconnect) {
    return fail(session, id, "too_many_registrations", "on-disconnect limit reached");
  }
  regs.push_back({key, std::move(batch), session.who});
  reply(session, id, {});
}

void ServiceCore::onDisconnectCancel(Session& session, const Json& frame, const Json& id) {
  std::string code, why;
  auto path = requestPath(frame, false, &code, &why);
  if (!path) return fail(session, id, code, why);
  std::string key = db::joinPath(*path);
  std::erase_if(session.onDisconnect, [&](const auto& r) { return r.path == key; });
  reply(session, id, {});
}

void ServiceCore::close(SessionId id) { endSession(id); }

void ServiceCore::endSession(SessionId id) {
  auto it = sessions_.find(id);
  if (it == sessions_.end()) return;
  std::unique_ptr<Session> session = std::move(it->second);
  sessions_.erase(it);
  for (Held& held : session->held) wipeText(held.text);
  while (!session->subs.empty()) dropSubscription(*session, session->subs.begin()->first);
  for (const auto& registration : session->onDisconnect) {
    // With the rights of the connection when it registered.
    std::string denied;
    if (!rules_.canWrite(registration.who, store_.root(), registration.batch, &denied)) {
      log_("on-disconnect write at " + registration.path + " refused by the rules at " + denied);
      continue;
    }
    commit(registration.batch);
  }
}

void ServiceCore::closeAll(uint16_t code, const std::string& reason) {
  std::vector<std::pair<SessionId, std::shared_ptr<SessionSink>>> all;
  for (const auto& [id, session] : sessions_) all.emplace_back(id, session->sink);
  for (const auto& [id, sink] : all) {
    endSession(id);
    emitClose(sink, code, reason);
  }
}

void ServiceCore::reply(Session& session, const Json& id, Json fields) {
  session.badInARow = 0;
  Json frame = {{"op", "ack"}, {"id", id}};
  for (auto& [k, v] : fields.items()) frame[k] = std::move(v);
  emit(session.sink, frame);
}

void ServiceCore::fail(Session& session, const Json& id, const std::string& code, const std::string& message) {
  emit(session.sink, {{"op", "error"}, {"id", id}, {"code", code}, {"message", message}});
  bool malformed = code == "bad_frame" || code == "bad_request" || code == "unknown_op" || code == "invalid_value";
  if (!malformed) {
    session.badInARow = 0;
    return;
  }
  if (++session.badInARow == limits_.maxBadFramesInARow) {
    log_("closing " + session.peer + ": " + std::to_string(session.badInARow) + " malformed frames in a row");
    emitClose(session.sink, 1008, "too many malformed frames");
  }
}

void ServiceCore::emit(const std::shared_ptr<SessionSink>& sink, const Json& frame) {
  std::string text = dumpFrame(frame);
  if (outbox_.empty() && store_.durableTicket() >= store_.queuedTicket()) {
    sink->send(std::move(text));
    return;
  }
  outbox_.push_back({store_.queuedTicket(), sink, std::move(text)});
}

void ServiceCore::emitClose(const std::shared_ptr<SessionSink>& sink, uint16_t code, std::string reason) {
  if (outbox_.empty() && store_.durableTicket() >= store_.queuedTicket()) {
    sink->close(code, std::move(reason));
    return;
  }
  outbox_.push_back({store_.queuedTicket(), sink, std::move(reason), true, code});
}

void ServiceCore::release() {
  const uint64_t durable = store_.durableTicket();
  while (!outbox_.empty() && outbox_.front().ticket <= durable) {
    Outgoing out = std::move(outbox_.front());
    outbox_.pop_front();
    if (out.close) {
      out.sink->close(out.code, std::move(out.frame));
    } else {
      out.sink->send(std::move(out.frame));
    }
  }
}

}  // namespace tarvola::server
