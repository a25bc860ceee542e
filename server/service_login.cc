#include "server/service_core.h"

#include "db/stored_password.h"
#include "server/password_verifier.h"
#include "server/request_fields.h"
#include "server/service_session.h"

namespace tarvola::server {

// Passwords and credentials in these frames are never logged, stored or echoed.
void ServiceCore::login(Session& session, const Json& frame, const Json& id) {
  const std::string* user = stringField(frame, "user");
  const std::string* password = stringField(frame, "password");
  if (!user || !password) return fail(session, id, "bad_request", "login needs \"user\" and \"password\" strings");
  auto key = db::parsePath(*user);
  if (!key || key->size() != 1) {
    return fail(session, id, "bad_request", "\"user\" must be one valid key");
  }
  if (!logins_.allows(session.failures, *user, now_())) return fail(session, id, "rate_limited", "too many failed attempts; retry later");
  auto refuse = [&](const char* code, const char* message) {
    session.failures.failed(now_());
    logins_.failed(*user, now_());
    fail(session, id, code, message);
  };
  // The check the in-memory database makes (db::checkLogin), in two steps: the lookup is cheap and
  // answered now; the password check goes to the verifier, which may answer later.
  db::NodePtr stored = db::nodeAt(tree(), db::Path{"users", *user, "password"});
  if (!stored) return refuse("user_not_found", "no such user");
  Json storedText = db::nodeToJson(stored);
  if (!storedText.is_string()) return refuse("auth_failed", "the stored password cannot be checked");

  // Until the answer, this connection's later frames wait (receive), and the check counts against
  // the name's budget (LoginBudgets::allows).
  session.awaitingLogin = true;
  logins_.checking(*user);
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
  logins_.checked(*user);
  // Nothing was checked, so nothing is charged to either budget.
  fail(session, id, "unavailable", "the service is busy checking logins; retry shortly");
}

void ServiceCore::loginChecked(SessionId sessionId, const std::string& user, const Json& id,
                               const db::NodePtr& checked, db::PasswordCheck result) {
  bool answered = false;
  if (post_) takeInCommits();  // the password as the latest commits left it
  try {
    logins_.checked(user);
    // The password changed, or the account went, while the check ran: the typed password matched
    // one that no longer opens anything.
    if (result == db::PasswordCheck::Match &&
        !db::deepEqual(checked, db::nodeAt(tree(), db::Path{"users", user, "password"}))) {
      result = db::PasswordCheck::Mismatch;
    }
    const int64_t now = now_();
    // Charged even when the connection has gone: closing it cannot hide a guess from the name's budget.
    if (result != db::PasswordCheck::Match) logins_.failed(user, now);
    auto it = sessions_.find(sessionId);
    if (it == sessions_.end()) return;  // closed meanwhile: nobody to answer
    Session& session = *it->second;
    session.awaitingLogin = false;
    if (session.discarding) return;  // closed for holding too much: neither answered nor bound
    switch (result) {
      case db::PasswordCheck::Match:
        bindUser(session, user);
        identityChanged(session);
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

}  // namespace tarvola::server
