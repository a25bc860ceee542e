#include "server/service_core.h"

#include "server/device_credentials.h"
#include "server/request_fields.h"
#include "server/service_session.h"

namespace tarvola::server {
namespace {

constexpr int64_t kProtocolVersion = 1;
constexpr char kServerName[] = "tarvola-db/0.1";

}  // namespace

void ServiceCore::hello(Session& session, const Json& frame, const Json& id) {
  if (session.greeted) return fail(session, id, "bad_request", "hello was already received");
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
    auto holder = hub_.holderOf(*resume);
    if (holder && holder->core == this && holder->session != session.id) {
      endResumed(holder->session);
    } else if (holder && holder->core != this) {
      // Its loop ends it; this connection waits, hello unanswered, until that has happened.
      session.awaitingResume = true;
      holder->core->onLoop([there = holder->core, token = *resume, old = holder->session, here = this, mine = session.id, id] {
        there->endResumedThen(token, old, [here, mine, id] { here->onLoop([here, mine, id] { here->resumed(mine, id); }); });
      });
      return;
    }
  }
  helloReply(session, id);
}

void ServiceCore::endResumed(SessionId id) {
  auto it = sessions_.find(id);
  if (it == sessions_.end()) return;  // gone meanwhile
  auto sink = it->second->sink;
  endSession(id);  // its on-disconnect writes land before anything of the new connection
  emitClose(sink, 1000, "resumed by a new connection");
}

void ServiceCore::endResumedThen(const std::string& token, SessionId id, std::function<void()> then) {
  if (sessions_.count(id)) {
    endResumed(id);
    return then();
  }
  // It moved to another loop after it was looked up: it ends there. (Gone: nothing to end.)
  auto holder = hub_.holderOf(token);
  if (!holder || holder->core == this) return then();
  holder->core->onLoop([there = holder->core, token, old = holder->session, then = std::move(then)]() mutable {
    there->endResumedThen(token, old, std::move(then));
  });
}

void ServiceCore::resumed(SessionId id, const Json& helloId) {
  auto it = sessions_.find(id);
  if (it == sessions_.end()) return;
  Session& session = *it->second;
  session.awaitingResume = false;
  if (session.discarding) return;
  {
    Dispatching dispatching(*this, session);
    helloReply(session, helloId);
  }
  drainHeld(id);
}

void ServiceCore::helloReply(Session& session, const Json& id) {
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
    wrote(hub_.addDevice(issued.device, issued.secretHash));
    session.who.device = issued.device;
    if (!session.who.user.empty()) wrote(hub_.bindDeviceUser(issued.device, session.who.user));
    identityChanged(session);
    Out fields = {{"device", issued.device}, {"credential", issued.credential}, {"created", true}};
    if (!session.who.user.empty()) fields["user"] = session.who.user;
    return reply(session, id, std::move(fields));
  }
  if (!field->is_string()) return fail(session, id, "bad_request", "\"credential\" must be a string");
  std::string device, secret;
  if (!parseCredential(field->get<std::string>(), &device, &secret)) {
    return fail(session, id, "auth_failed", "malformed credential");
  }
  auto stored = hub_.deviceSecretHash(device);
  if (!stored || !sameHash(*stored, hashSecret(secret))) {
    return fail(session, id, "auth_failed", "unknown credential");
  }
  // A known device brings its binding: the client signs in again after a restart or a
  // reconnection with the credential alone, and is the user it last logged in as (or nobody).
  session.who.device = device;
  session.who.user = hub_.deviceUser(device);
  identityChanged(session);
  Out fields = {{"device", device}, {"created", false}};
  if (!session.who.user.empty()) fields["user"] = session.who.user;
  reply(session, id, std::move(fields));
}

void ServiceCore::bindUser(Session& session, const std::string& user) {
  session.who.user = user;
  if (!session.who.device.empty()) wrote(hub_.bindDeviceUser(session.who.device, user));
}

void ServiceCore::logout(Session& session, const Json&, const Json& id) {
  // The device stays on the session, but its stored binding is now empty, so its next sign-in
  // comes back as nobody.
  bindUser(session, "");
  session.who.isOperator = false;  // operator rights are never kept beyond the connection
  identityChanged(session);
  reply(session, id, {});
}

void ServiceCore::becomeOperator(Session& session, const Json& frame, const Json& id) {
  const std::string* credential = stringField(frame, "credential");
  if (!credential) return fail(session, id, "bad_request", "\"credential\" must be a string");
  if (!operator_.enabled()) return fail(session, id, "operator_disabled", "this service has no operator credential");
  // This budget is the one failed logins on the connection also charge. Malformed requests and a
  // disabled operator return earlier, so they cost nothing.
  if (!session.failures.allows(now_())) return fail(session, id, "rate_limited", "too many failed attempts; retry later");
  if (!operator_.matches(*credential)) {
    session.failures.failed(now_());
    return fail(session, id, "auth_failed", "wrong operator credential");
  }
  session.who.isOperator = true;
  identityChanged(session);
  reply(session, id, {{"operator", true}});
}

}  // namespace tarvola::server
