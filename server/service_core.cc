#include "server/service_core.h"

#include <algorithm>

#include "server/device_credentials.h"
#include "server/password_verifier.h"
#include "server/request_fields.h"
#include "server/service_session.h"

namespace tarvola::server {
namespace {

using Json = nlohmann::json;

// The frame's own envelope adds up to three levels ({"values": {"path": value}}) to a value.
constexpr size_t kEnvelopeLevels = 3;

}  // namespace

// handle checks the three needs columns before it calls the handler; writes is not consulted there
// and goes out through opTable.
struct ServiceCore::Op {
  const char* name;
  Handler handler;
  bool needsHello;
  bool needsSignIn;
  bool needsOperator;
  bool writes;
};

// Every op of the protocol (docs/protocol.md). Sign-in and operator access are left to the access
// rules for every op of today; the columns let an op demand them whatever the rules say.
// clang-format off
const ServiceCore::Op ServiceCore::kOps[] = {
  // name                  handler                          hello  signIn operator writes
  {"hello",              &ServiceCore::hello,              false, false, false, false},
  {"signIn",             &ServiceCore::signIn,             true,  false, false, true},   // a new device, its binding
  {"login",              &ServiceCore::login,              true,  false, false, true},   // the device's binding
  {"logout",             &ServiceCore::logout,             true,  false, false, true},   // the device's binding
  {"operator",           &ServiceCore::becomeOperator,     true,  false, false, false},
  {"ping",               &ServiceCore::ping,               true,  false, false, false},
  {"get",                &ServiceCore::get,                true,  false, false, false},
  {"set",                &ServiceCore::write,              true,  false, false, true},
  {"remove",             &ServiceCore::write,              true,  false, false, true},
  {"update",             &ServiceCore::write,              true,  false, false, true},
  {"create",             &ServiceCore::write,              true,  false, false, true},   // and registration's binding
  {"updateIf",           &ServiceCore::updateIf,           true,  false, false, true},
  {"listen",             &ServiceCore::listen,             true,  false, false, false},
  {"query",              &ServiceCore::query,              true,  false, false, false},
  {"unlisten",           &ServiceCore::unlisten,           true,  false, false, false},
  {"onDisconnectSet",    &ServiceCore::onDisconnectSet,    true,  false, false, false},  // writes when it runs
  {"onDisconnectCancel", &ServiceCore::onDisconnectCancel, true,  false, false, false},
};
// clang-format on

const ServiceCore::Op* ServiceCore::findOp(std::string_view name) {
  // The match is exact, so op names are case-sensitive; an unknown name gives nullptr, which
  // handle turns into an error.
  for (const Op& op : kOps) {
    if (name == op.name) return &op;
  }
  return nullptr;
}

std::vector<ServiceCore::OpInfo> ServiceCore::opTable() {
  std::vector<OpInfo> table;
  for (const Op& op : kOps) table.push_back({op.name, op.needsHello, op.needsSignIn, op.needsOperator, op.writes});
  return table;
}

ServiceCore::ServiceCore(Store& store, const db::AccessRules& rules, CoreLimits limits, NowMs now, Log log,
                         PasswordVerifier* verifier)
    : ServiceCore(store, std::make_unique<LoopHub>(store, limits), rules, limits, std::move(now), std::move(log),
                  verifier) {}

ServiceCore::ServiceCore(Store& store, std::unique_ptr<LoopHub> ownHub, const db::AccessRules& rules, CoreLimits limits,
                         NowMs now, Log log, PasswordVerifier* verifier)
    : ServiceCore(*ownHub, nullptr, rules, limits, std::move(now), std::move(log), verifier) {
  ownHub_ = std::move(ownHub);
  ownStore_ = &store;
}

ServiceCore::ServiceCore(LoopHub& hub, Post post, const db::AccessRules& rules, CoreLimits limits, NowMs now, Log log,
                         PasswordVerifier* verifier)
    : hub_(hub),
      post_(std::move(post)),
      inbox_(std::make_unique<Inbox>(*this)),
      rules_(rules),
      limits_(limits),
      now_(std::move(now)),
      log_(std::move(log)),
      ownVerifier_(verifier ? nullptr : std::make_unique<InlinePasswordVerifier>()),
      verifier_(verifier ? *verifier : *ownVerifier_),
      logins_(hub.logins()) {
  limits_.maxDepth = std::min(limits_.maxDepth, db::kMaxDepth);
  LoopHub::Snapshot joined = hub_.join(*inbox_, *this);
  loopIndex_ = joined.index;
  viewRoot_ = joined.root;
  viewRevision_ = joined.revision;
  viewTicket_ = joined.ticket;
}

ServiceCore::~ServiceCore() {
  hub_.leave(*inbox_);
  for (const auto& [id, session] : sessions_) {
    hub_.forgetToken(session->token);
    hub_.connectionClosed();
  }
}

ServiceCore::SessionId ServiceCore::open(std::shared_ptr<SessionSink> sink, std::string peer) {
  auto session = std::make_unique<Session>();
  session->id = hub_.newSessionId();
  session->sink = std::move(sink);
  session->peer = std::move(peer);
  session->token = "s-" + randomHex(16);
  session->failures = logins_.forConnection();
  SessionId id = session->id;
  hub_.registerToken(session->token, *this, id);
  hub_.connectionOpened();
  sessions_.emplace(id, std::move(session));
  return id;
}

void ServiceCore::receiveBinary(SessionId id) {
  auto it = sessions_.find(id);
  if (it == sessions_.end()) return;
  Session& session = *it->second;
  if (session.discarding) return;
  if (session.awaitingLogin || session.awaitingResume || session.dispatching || !session.held.empty()) {
    return hold(session, Held{Held::Kind::Binary, {}});
  }
  dispatchBinary(session);
  drainHeld(id);
}

void ServiceCore::receive(SessionId id, std::string_view text) {
  // Each request is judged on the freshest view this loop can have.
  if (post_) takeInCommits();
  auto it = sessions_.find(id);
  if (it == sessions_.end()) return;
  Session& session = *it->second;
  if (session.discarding) return;
  if (session.awaitingLogin || session.awaitingResume || session.dispatching || !session.held.empty()) {
    if (text.size() > limits_.maxFrameBytes) return hold(session, Held{Held::Kind::Oversized, {}});
    return hold(session, Held{Held::Kind::Text, std::string(text)});
  }
  dispatchText(session, text);
  // Frames that arrived during it (the verifier answered within it).
  drainHeld(id);
}

void ServiceCore::hold(Session& session, Held frame) {
  // The room left is a subtraction that cannot go below zero, since heldBytes stays within
  // maxHeldBytes: with a limit of 100 and 90 held, a frame of 10 bytes fits and one of 11 closes
  // the connection.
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
  drainHeldFrames(id);
  // A subscription that began here may watch what the last commits changed, which did not wake
  // this loop: they are taken in now, after the replies (Inbox::deliver).
  if (post_) takeInCommits();
}

void ServiceCore::drainHeldFrames(SessionId id) {
  for (;;) {
    auto it = sessions_.find(id);
    if (it == sessions_.end()) return;
    Session& session = *it->second;
    if (session.awaitingLogin || session.awaitingResume || session.dispatching || session.discarding || session.held.empty()) return;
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
      // refuseOversized sets up no Dispatching of its own, because dispatchText calls it with one
      // already in place.
      Dispatching dispatching(*this, session);
      return refuseOversized(session);
    }
  }
}

void ServiceCore::refuseOversized(Session& session) {
  // The error is emitted before the close, since nothing can reach the client after it.
  fail(session, nullptr, "bad_frame", "frame over " + std::to_string(limits_.maxFrameBytes) + " bytes");
  emitClose(session.sink, 1009, "frame too big");
}

void ServiceCore::dispatchBinary(Session& session) {
  Dispatching dispatching(*this, session);
  if (!session.greeted) return refuseBeforeHello(session, nullptr);
  fail(session, nullptr, "bad_frame", "binary messages are not part of the protocol");
}

void ServiceCore::refuseBeforeHello(Session& session, const Json& id) {
  fail(session, id, "hello_required", "the first frame must be hello");
  emitClose(session.sink, 1008, "hello required");
}

void ServiceCore::dispatchText(Session& session, std::string_view text) {
  Dispatching dispatching(*this, session);
  if (text.size() > limits_.maxFrameBytes) return refuseOversized(session);
  // Before hello, anything that is not a well-formed hello gets the one answer the first frame has.
  if (textDepth(text) > limits_.maxDepth + kEnvelopeLevels) {
    if (!session.greeted) return refuseBeforeHello(session, nullptr);
    fail(session, nullptr, "invalid_value", "value deeper than " + std::to_string(limits_.maxDepth) + " levels");
    return;
  }
  // Reached only by text within the size and depth limits; with a maxDepth of 32 that is up to 35
  // levels. The false argument makes bad JSON a discarded value instead of an exception.
  Json frame = Json::parse(text, nullptr, false);
  if (frame.is_discarded() || !frame.is_object()) {
    if (!session.greeted) return refuseBeforeHello(session, nullptr);
    fail(session, nullptr, "bad_frame", "a frame is one JSON object");
    return;
  }
  Json id_ = frame.contains("id") ? frame["id"] : Json();
  if (!isRequestId(id_)) {
    if (!session.greeted) return refuseBeforeHello(session, nullptr);
    fail(session, nullptr, "bad_request", "\"id\" must be a non-negative integer below 2^53");
    return;
  }
  try {
    handle(session, frame, id_);
  } catch (const std::exception& e) {
    // A defect, not the client's fault: answer it and keep the service and the tree as they were.
    log_(std::string("internal error on a frame: ") + e.what());
    // The code is not among the malformed ones in fail, so this answer does not bring the
    // connection nearer to being closed.
    fail(session, id_, "internal", "internal error");
  }
  // A login's password: its last copy of this frame (the verifier wipes its own).
  if (auto password = frame.find("password"); password != frame.end() && password->is_string()) {
    // get_ref reaches the string inside the frame; a plain get would wipe a copy and leave the
    // original.
    wipeText(password->get_ref<std::string&>());
  }
}

void ServiceCore::handle(Session& session, const Json& frame, const Json& id) {
  const std::string* name = stringField(frame, "op");
  const Op* op = name ? findOp(*name) : nullptr;
  // Before hello, an unknown op and one that needs hello get the same answer: {"op":"nope"} as the
  // first frame gives hello_required, and after hello it gives unknown_op.
  if (!session.greeted && (!op || op->needsHello)) return refuseBeforeHello(session, id);
  if (!name) return fail(session, id, "bad_request", "\"op\" must be a string");
  if (!op) return fail(session, id, "unknown_op", "unknown op '" + *name + "'");
  if (op->needsSignIn && session.who.device.empty()) {
    return fail(session, id, "permission_denied", *name + " needs a signed-in device");
  }
  if (op->needsOperator && !session.who.isOperator) {
    return fail(session, id, "permission_denied", *name + " needs operator access");
  }
  (this->*op->handler)(session, frame, id);
}

void ServiceCore::ping(Session& session, const Json&, const Json& id) { reply(session, id, {{"time", now_()}}); }

void ServiceCore::close(SessionId id) {
  // A connection that has just moved here may still be in the inbox: it settles first.
  if (post_) takeInCommits();
  endSession(id);
}

void ServiceCore::endSession(SessionId id) {
  auto it = sessions_.find(id);
  if (it == sessions_.end()) return;
  std::unique_ptr<Session> session = std::move(it->second);
  sessions_.erase(it);
  hub_.forgetToken(session->token);
  hub_.connectionClosed();
  for (Held& held : session->held) wipeText(held.text);
  while (!session->subs.empty()) dropSubscription(*session, session->subs.begin()->first);
  for (const auto& registration : session->onDisconnect) {
    // With the rights of the connection when it registered, on the tree as it is when it runs.
    std::string denied;
    commit(registration.batch, [&](const db::NodePtr& latest, uint64_t) {
      if (rules_.canWrite(registration.who, latest, registration.batch, &denied)) return true;
      log_("on-disconnect write at " + registration.path + " refused by the rules at " + denied);
      return false;
    });
  }
}

void ServiceCore::closeAll(uint16_t code, const std::string& reason) {
  // endSession erases from sessions_, which would break a loop over it, so ids and sinks are
  // copied first. Each close is emitted after its session's on-disconnect writes and waits in
  // outbox_ if they are not durable yet.
  std::vector<std::pair<SessionId, std::shared_ptr<SessionSink>>> all;
  for (const auto& [id, session] : sessions_) all.emplace_back(id, session->sink);
  for (const auto& [id, sink] : all) {
    endSession(id);
    emitClose(sink, code, reason);
  }
}

void ServiceCore::reply(Session& session, const Json& id, Out fields) {
  session.badInARow = 0;
  Out frame = {{"op", "ack"}, {"id", id}};
  // A field named op or id would replace the one set above, so handlers must not use those names.
  for (auto& [k, v] : fields.items()) frame[k] = std::move(v);
  emit(session.sink, frame);
}

void ServiceCore::fail(Session& session, const Json& id, const std::string& code, const std::string& message) {
  emit(session.sink, {{"op", "error"}, {"id", id}, {"code", code}, {"message", message}});
  // Only these four codes count towards the limit; any other error breaks the run as an ack does.
  // With a limit of 3, two bad_frame errors and then a permission_denied bring the count back to
  // 0.
  bool malformed = code == "bad_frame" || code == "bad_request" || code == "unknown_op" || code == "invalid_value";
  if (!malformed) {
    session.badInARow = 0;
    return;
  }
  // Tested with == and not >=, so a longer run logs and closes once, at the limit.
  if (++session.badInARow == limits_.maxBadFramesInARow) {
    log_("closing " + session.peer + ": " + std::to_string(session.badInARow) + " malformed frames in a row");
    emitClose(session.sink, 1008, "too many malformed frames");
  }
}

void ServiceCore::emit(const std::shared_ptr<SessionSink>& sink, const Out& frame) {
  emitFrame(sink, OutgoingFrame(dumpFrame(frame)));
}

bool ServiceCore::sendsNow(const SessionSink& sink) const {
  return outbox_.empty() && &sink != handingOver_ && durableTicket() >= queuedTicket();
}

void ServiceCore::emitFrame(const std::shared_ptr<SessionSink>& sink, OutgoingFrame frame) {
  if (sendsNow(*sink)) {
    sink->sendFrame(std::move(frame));
    return;
  }
  waitForDisk({queuedTicket(), sink, std::move(frame)});
}

void ServiceCore::emitClose(const std::shared_ptr<SessionSink>& sink, uint16_t code, std::string reason) {
  if (sendsNow(*sink)) {
    sink->close(code, std::move(reason));
    return;
  }
  waitForDisk({queuedTicket(), sink, OutgoingFrame(std::move(reason)), true, code});
}

void ServiceCore::waitForDisk(Outgoing out) {
  outbox_.push_back(std::move(out));
  if (outbox_.size() > 1 || !post_) return;
  // Marked before the ticket is read again: a durable report either sees the mark and wakes this
  // loop, or came before the read, which then finds the frame durable.
  inbox_->holding(true);
  if (durableTicket() >= outbox_.front().ticket) release();
}

void ServiceCore::release() {
  const uint64_t durable = durableTicket();
  std::deque<Outgoing> kept;  // the connection being handed over: its frames go with it
  while (!outbox_.empty() && outbox_.front().ticket <= durable) {
    Outgoing out = std::move(outbox_.front());
    outbox_.pop_front();
    if (handingOver_ && out.sink.get() == handingOver_) {
      kept.push_back(std::move(out));
    } else if (out.close) {
      out.sink->close(out.code, std::move(out.frame.head));
    } else {
      out.sink->sendFrame(std::move(out.frame));
    }
  }
  // Older than everything left, so back at the front.
  outbox_.insert(outbox_.begin(), std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()));
  if (outbox_.empty() && post_) inbox_->holding(false);
}

}  // namespace tarvola::server
