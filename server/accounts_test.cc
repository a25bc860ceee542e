// Accounts in tarvola-db: login, logout, operator, registration by create, the devices' user
// bindings that carry a login over to later connections, and the default access rules that build per-user
// rights on them.
#include <sodium.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "db/stored_password.h"
#include "db/update.h"
#include "server/accounts.h"
#include "server/memory_store.h"
#include "server/service_core.h"
#include "server/settings.h"
#include "server/testing/account_fixtures.h"
#include "server/testing/recording_sink.h"

namespace tarvola::server {
namespace {

using testing::defaultRules;
using testing::hashOf;
using testing::RecordingSink;

using Json = nlohmann::json;

// The fixture installs this credential in the core, and OperatorCredential searches the log for
// it, so it should stay a text that no log line would contain by chance.
const char kOperatorKey[] = "chiave-di-prova-operatore";

// Drives a ServiceCore through the same JSON frames a client would send, over an in-memory store.
// Tests act through Client connections, move time by hand and look into the store behind the
// access rules' back to see what really changed.
class AccountsTest : public ::testing::Test {
 protected:
  // The core takes its time from `nowMs_`, so budgets refill only when a test adds to it, and its
  // log lines gather in `logged_`, where tests look for leaked secrets.
  AccountsTest()
      : rules_(defaultRules()),
        core_(store_, rules_, CoreLimits{}, [this] { return nowMs_; }, [this](const std::string& line) { logged_ += line + "\n"; }) {
    core_.setOperatorCredential(kOperatorKey);
  }

  // One connection: the sink that records what the core sends it, its session id and the counter
  // that numbers its requests.
  struct Client {
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    ServiceCore::SessionId id = 0;
    uint64_t nextId = 1;
  };
  // The hello is sent in either case. With `signIn` false the connection has no device, which the
  // tests use as the anonymous client; with true the issued credential is thrown away, so use
  // newDevice when it is needed later.
  Client connect(bool signIn = true) {
    Client c;
    c.id = core_.open(c.sink, "test");
    last(c, {{"op", "hello"}, {"v", 1}});
    if (signIn) last(c, {{"op", "signIn"}});
    return c;
  }
  // Sends one request and returns the newest frame in the client's sink, then empties the sink.
  // Frames pushed earlier to this client are lost here, so a test that waits for a push must look
  // at the sink before its next request on that connection.
  Json last(Client& c, Json frame) {
    frame["id"] = c.nextId++;
    core_.receive(c.id, frame.dump());
    Json reply = c.sink->frames.empty() ? Json() : c.sink->frames.back();
    c.sink->frames.clear();
    return reply;
  }
  // "ack" or the error code.
  std::string outcome(Client& c, Json frame) {
    // With no reply at all the value is null; indexing it turns it into an object, so the result
    // is "?" and the comparison fails in the test instead of throwing.
    Json reply = last(c, std::move(frame));
    return reply["op"] == "ack" ? "ack" : reply.value("code", "?");
  }
  std::string login(Client& c, const std::string& user, const std::string& password) {
    return outcome(c, {{"op", "login"}, {"user", user}, {"password", password}});
  }
  // A connection that signs in with a new device; *credential receives the device's credential.
  Client newDevice(std::string* credential) {
    // Connects without signing in, because connect() would discard the reply that carries the
    // credential. The sign-in without a credential is what makes the service create a device.
    Client c = connect(false);
    Json issued = last(c, {{"op", "signIn"}});
    EXPECT_EQ(issued["created"], true);
    EXPECT_FALSE(issued.contains("user")) << "an unbound connection gave its new device a user";
    *credential = issued.value("credential", "");
    return c;
  }
  // A later connection of the device: it presents the credential; *ack receives the signIn reply.
  Client sameDevice(const std::string& credential, Json* ack) {
    // The reply is handed back whole, since its `user` field, present or absent, is how the tests
    // learn which user the device is bound to.
    Client c = connect(false);
    *ack = last(c, {{"op", "signIn"}, {"credential", credential}});
    EXPECT_EQ((*ack)["op"], "ack") << *ack;
    return c;
  }
  Client loggedIn(const std::string& user, const std::string& password) {
    Client c = connect();
    EXPECT_EQ(login(c, user, password), "ack");
    return c;
  }
  // Puts a value straight into the store, as an earlier registration would have.
  void seed(const std::string& path, Json value) {
    // Writes through the store and not the core, so no access rule applies and odd records can be
    // planted. A failed ASSERT leaves only this helper, not the calling test.
    db::WriteBatch batch;
    std::string why;
    ASSERT_TRUE(db::makeWriteBatch(*db::parsePath(path), {{"", std::move(value)}}, &batch, &why)) << why;
    store_.apply(batch);
  }
  // Reads the store directly, so it shows passwords that a `get` would hide. The empty path gives
  // the whole tree, which the tests use for before-and-after comparison.
  Json stored(const std::string& path) { return db::nodeToJson(db::nodeAt(store_.root(), *db::parsePath(path, nullptr, true))); }
  // Anna's password is stored as a hash and bruno's as plain text, so tests that log in as both
  // cover the two stored forms.
  void seedAnnaAndBruno() {
    seed("users/anna", {{"password", hashOf("anna-pw")}, {"mnt", 10}});
    seed("users/bruno", {{"password", "bruno-pw"}, {"mnt", 20}});
  }

  // The order of these members matters: `core_` comes last, so it is built after, and destroyed
  // before, the clock, log, store and rules that its constructor arguments refer to.
  int64_t nowMs_ = 1'000'000;
  std::string logged_;
  MemoryStore store_;
  db::AccessRules rules_;
  ServiceCore core_;
};

TEST(DefaultAccessRulesTest, BuiltInCopyMatchesTheDocumentedFile) {
  // The comparison is exact, down to whitespace and the final newline. Whoever edits the rules
  // must change the file and the built-in copy together.
  std::ifstream in(TARVOLA_DEFAULT_ACCESS_RULES_FILE);
  ASSERT_TRUE(in);
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), std::string(db::kDefaultAccessRules));
}

TEST_F(AccountsTest, LoginOutcomes) {
  // Kept in a variable so that one case can type the hash text itself as the password: knowing
  // what is stored must not be enough to log in.
  const std::string hash = hashOf("giusta");
  seed("users/hash", {{"password", hash}});
  seed("users/plain", {{"password", "segreta"}});
  seed("users/empty", {{"password", ""}});
  seed("users/number", {{"password", 12}});
  // A record that others have written to but that holds no account: it must answer like a name
  // that does not exist.
  seed("users/stub", {{"msg", {{"m1", "ciao"}}}});
  // A hash whose cost (4 GiB) the service refuses to run.
  seed("users/costly", {{"password", "$argon2id$v=19$m=4194304,t=3,p=1$c2FsdHNhbHRzYWx0$aGFzaGhhc2hoYXNoaGFzaA"}});
  seed("users/garbled", {{"password", "$argon2id$nonsense"}});
  // The expected codes fall into groups: user_not_found when there is no password to compare,
  // wrong_password for a usable one that differs, auth_failed for a stored one that cannot be
  // checked, and bad_request for a malformed frame. `frame` leaves out the op, which the loop
  // adds.
  struct Case {
    const char* name;
    Json frame;
    const char* expected;
  } cases[] = {
      {"hash, right password", {{"user", "hash"}, {"password", "giusta"}}, "ack"},
      {"hash, wrong password", {{"user", "hash"}, {"password", "sbagliata"}}, "wrong_password"},
      {"hash text typed as the password", {{"user", "hash"}, {"password", hash}}, "wrong_password"},
      {"plain, right password", {{"user", "plain"}, {"password", "segreta"}}, "ack"},
      {"plain, wrong password", {{"user", "plain"}, {"password", "segreta "}}, "wrong_password"},
      {"plain, prefix of it", {{"user", "plain"}, {"password", "segret"}}, "wrong_password"},
      {"no such user", {{"user", "nessuno"}, {"password", "x"}}, "user_not_found"},
      {"record without a password", {{"user", "stub"}, {"password", ""}}, "user_not_found"},
      {"empty stored, empty typed", {{"user", "empty"}, {"password", ""}}, "auth_failed"},
      {"empty stored, something typed", {{"user", "empty"}, {"password", "x"}}, "auth_failed"},
      {"stored password not text", {{"user", "number"}, {"password", "12"}}, "auth_failed"},
      {"hash too costly to check", {{"user", "costly"}, {"password", "x"}}, "auth_failed"},
      {"malformed hash", {{"user", "garbled"}, {"password", "$argon2id$nonsense"}}, "auth_failed"},
      {"user not one key", {{"user", "hash/password"}, {"password", "x"}}, "bad_request"},
      {"empty user", {{"user", ""}, {"password", "x"}}, "bad_request"},
      {"password missing", {{"user", "hash"}}, "bad_request"},
      {"password not a string", {{"user", "hash"}, {"password", 5}}, "bad_request"},
  };
  int mark = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ++mark;  // each probe write changes the value, so the access rules always judge it
    // A new connection for each case keeps a binding or a spent failure budget of one case from
    // deciding the next.
    Client client = connect();
    Json frame = c.frame;
    frame["op"] = "login";
    Json reply = last(client, frame);
    EXPECT_EQ(reply["op"] == "ack" ? "ack" : reply.value("code", "?"), c.expected) << reply;
    // Bound exactly when the login succeeded: only then may it write its own record.
    if (frame.contains("user") && frame["user"].is_string() && db::parsePath(frame["user"].get<std::string>())) {
      // The name goes into the path as it stands, so the case "hash/password" probes below the
      // stored password and must be refused too.
      std::string user = frame["user"];
      std::string wrote = outcome(client, {{"op", "set"}, {"path", "users/" + user + "/mnt"}, {"value", mark}});
      EXPECT_EQ(wrote, std::string(c.expected) == "ack" ? "ack" : "permission_denied");
      if (std::string(c.expected) == "ack") {
        EXPECT_EQ(reply["user"], user);
      }
    }
  }
  // Covers all the logins above, right and wrong: neither correct password may have reached a log
  // line.
  EXPECT_EQ(logged_.find("giusta"), std::string::npos);
  EXPECT_EQ(logged_.find("segreta"), std::string::npos);
}

TEST_F(AccountsTest, FailedAttemptsAreRateLimitedPerConnection) {
  seedAnnaAndBruno();
  Client c = connect();
  const auto burst = static_cast<int>(CoreLimits{}.failedLoginBurst);
  // The clock stands still, so nothing refills during the loop. Each guess answers wrong_password,
  // which shows it was really checked and took one token, leaving none.
  for (int i = 0; i < burst; ++i) EXPECT_EQ(login(c, "anna", "guess" + std::to_string(i)), "wrong_password");
  // Out of budget: even the right password is not checked now.
  EXPECT_EQ(login(c, "anna", "anna-pw"), "rate_limited");
  // Operator attempts draw on the same budget as logins, so the correct credential is refused as
  // well.
  EXPECT_EQ(outcome(c, {{"op", "operator"}, {"credential", kOperatorKey}}), "rate_limited");
  // Another connection has its own budget.
  Client other = connect();
  EXPECT_EQ(login(other, "anna", "anna-pw"), "ack");
  // One failure's worth of time later, one attempt is checked again.
  nowMs_ += 1000;
  // One second brings back one token: the wrong guess spends it, and the right password straight
  // after is refused. This needs a default refill of at least one and less than two tokens per
  // second.
  EXPECT_EQ(login(c, "anna", "still-wrong"), "wrong_password");
  EXPECT_EQ(login(c, "anna", "anna-pw"), "rate_limited");
  nowMs_ += 1000;
  EXPECT_EQ(login(c, "anna", "anna-pw"), "ack");
  // Successes take nothing from the budget.
  nowMs_ += 1000;
  // Twice the burst of logins at one frozen instant would run out if a success took a token.
  for (int i = 0; i < 2 * burst; ++i) EXPECT_EQ(login(c, "bruno", "bruno-pw"), "ack");
}

// Reconnecting does not buy a guesser new attempts at one account: the name has a budget of its
// own, and other names are not affected by it.
TEST_F(AccountsTest, FailedLoginsOfOneNameAreLimitedAcrossConnections) {
  seedAnnaAndBruno();
  const CoreLimits limits;
  // Both limits are read from the defaults, so the test follows them when they change.
  const int perUser = static_cast<int>(limits.failedLoginBurstPerUser);
  const int perConnection = static_cast<int>(limits.failedLoginBurst);
  int tried = 0;
  // Each connection guesses until its own budget or the name's is used up. If the limits were 20
  // for a name and 5 for a connection, four connections would be needed; `tried` runs on across
  // them.
  while (tried < perUser) {
    Client guesser = connect();
    for (int i = 0; i < perConnection && tried < perUser; ++i, ++tried) {
      EXPECT_EQ(login(guesser, "anna", "guess" + std::to_string(tried)), "wrong_password");
    }
  }
  Client fresh = connect();
  // This connection has failed at nothing yet, so the refusal can come only from the budget kept
  // for the name.
  EXPECT_EQ(login(fresh, "anna", "anna-pw"), "rate_limited") << "a new connection starts no new budget";
  EXPECT_EQ(login(fresh, "bruno", "bruno-pw"), "ack") << "another name is unaffected";
  // Waits the time of one token: a rate of 0.1 per second gives 10000 ms. The cast drops
  // fractions, so a rate that does not divide 1000 evenly would wait slightly too short a time.
  nowMs_ += static_cast<int64_t>(1000 / limits.failedLoginsPerSecondPerUser);
  EXPECT_EQ(login(fresh, "anna", "anna-pw"), "ack");
}

TEST_F(AccountsTest, LogoutUnbinds) {
  seedAnnaAndBruno();
  Client anna = loggedIn("anna", "anna-pw");
  // The accepted write shows that the right existed, so the refusals below are the work of the
  // logout.
  EXPECT_EQ(outcome(anna, {{"op", "set"}, {"path", "users/anna/mnt"}, {"value", 11}}), "ack");
  EXPECT_EQ(outcome(anna, {{"op", "logout"}}), "ack");
  EXPECT_EQ(outcome(anna, {{"op", "set"}, {"path", "users/anna/mnt"}, {"value", 12}}), "permission_denied");
  // The rooms need a logged-in user too; the device that remains after a logout is not enough.
  EXPECT_EQ(outcome(anna, {{"op", "set"}, {"path", "stanza/t1/x"}, {"value", 1}}), "permission_denied");
  EXPECT_EQ(stored("users/anna/mnt"), 11);
}

TEST_F(AccountsTest, PerUserWriteRights) {
  seedAnnaAndBruno();
  Client anna = loggedIn("anna", "anna-pw");
  Client device = connect();  // signed in, not logged in
  Client anonymous = connect(false);
  struct Case {
    Client* who;
    const char* op;
    const char* path;
    Json value;
    const char* expected;
  } cases[] = {
      {&anna, "set", "users/anna/mnt", 11, "ack"},
      {&anna, "set", "users/bruno/mnt", 99, "permission_denied"},
      {&anna, "remove", "users/bruno", nullptr, "permission_denied"},
      {&anna, "set", "users/bruno", {{"mnt", 99}}, "permission_denied"},
      {&anna, "update", "users/bruno", {{"mnt", 99}, {"msg/m1", "ciao"}}, "permission_denied"},
      {&anna, "set", "users/bruno/password", "preso", "permission_denied"},
      {&anna, "set", "users/anna/password", hashOf("nuova"), "ack"},
      {&anna, "set", "users/bruno/msg", "ok,anna", "ack"},                    // a message signed by its writer
      {&anna, "set", "users/bruno/msg", "ok,bruno", "permission_denied"},     // in another's name
      {&anna, "set", "users/bruno/msg/m1", "ciao bruno", "permission_denied"},  // not a message
      {&anna, "set", "users/bruno/amici/anna", true, "ack"},
      {&anna, "set", "users/bruno/richieste/anna", true, "permission_denied"},  // a list is a string
      {&anna, "set", "users/bruno/richieste", "anna", "permission_denied"},     // bruno has no list
      {&device, "set", "users/bruno/msg/m2", "ciao", "permission_denied"},
      {&device, "set", "users/bruno/mnt", 1, "permission_denied"},
      {&anonymous, "set", "users/bruno/msg/m3", "ciao", "permission_denied"},
      {&anna, "set", "classifica/anna", 300, "ack"},
      {&anna, "set", "classifica/bruno", 1, "permission_denied"},
      {&anna, "set", "stanza/anna/stato", "attesa", "ack"},
      {&anna, "set", "pub/anna", "aperta", "ack"},
      {&device, "set", "stanza/t1/stato", "rubata", "permission_denied"},
      {&device, "set", "pub/t2", "x", "permission_denied"},
      {&anna, "set", "man", true, "permission_denied"},
      {&anna, "set", "versione", 7, "permission_denied"},
      {&anna, "set", "stagione", 2, "permission_denied"},
      {&anna, "set", "altro/x", 1, "permission_denied"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " " + c.path);
    Json before = stored("");
    Json frame = {{"op", c.op}, {"path", c.path}};
    if (std::string(c.op) == "update") frame["values"] = c.value;
    else if (std::string(c.op) != "remove") frame["value"] = c.value;
    std::string got = outcome(*c.who, frame);
    EXPECT_EQ(got, c.expected);
    if (got != "ack") {
      EXPECT_EQ(stored(""), before) << "a refused write changed the tree";
    }
  }
  EXPECT_EQ(stored("users/bruno/mnt"), 20);
  EXPECT_EQ(stored("users/bruno/password"), "bruno-pw");
  EXPECT_EQ(stored("users/bruno/msg"), "ok,anna");
}

TEST_F(AccountsTest, ReadsShowUsersButNeverPasswords) {
  seedAnnaAndBruno();
  seed("classifica/anna", 5);
  seed("man", false);
  Client anna = loggedIn("anna", "anna-pw");
  Client device = connect();
  Client anonymous = connect(false);
  Client op = connect();
  ASSERT_EQ(outcome(op, {{"op", "operator"}, {"credential", kOperatorKey}}), "ack");
  // The operator is in the list on purpose: the password is hidden from that role as well.
  for (Client* who : {&anna, &device, &op}) {
    Json user = last(*who, {{"op", "get"}, {"path", "users/bruno"}});
    ASSERT_EQ(user["op"], "ack");
    // Comparing the whole value shows that the password key is left out altogether, not sent as
    // null or masked.
    EXPECT_EQ(user["value"], Json({{"mnt", 20}}));
    EXPECT_EQ(outcome(*who, {{"op", "get"}, {"path", "users/anna/password"}}), "permission_denied");
    EXPECT_EQ(outcome(*who, {{"op", "get"}, {"path", "classifica/anna"}}), "ack");
    EXPECT_EQ(outcome(*who, {{"op", "get"}, {"path", "man"}}), "ack");
    // Listening on the parent of hidden values is allowed; the rules filter what is delivered
    // rather than refusing the path.
    Json all = last(*who, {{"op", "listen"}, {"sub", 1}, {"path", "users"}});
    ASSERT_EQ(all["op"], "ack");
  }
  // Reads the tree from its root, two levels above the record, to show that the password is also
  // taken out of a value that merely contains it.
  Json everything = last(op, {{"op", "get"}, {"path", ""}});
  ASSERT_EQ(everything["op"], "ack");
  EXPECT_FALSE(everything["value"]["users"]["anna"].contains("password"));
  EXPECT_EQ(everything["value"]["classifica"]["anna"], 5);
  // Reading rights differ by role: the root is closed to a user, user records to a connection
  // without a device, and the rooms to a device without a user.
  EXPECT_EQ(outcome(anna, {{"op", "get"}, {"path", ""}}), "permission_denied");
  EXPECT_EQ(outcome(anonymous, {{"op", "get"}, {"path", "users/bruno"}}), "permission_denied");
  EXPECT_EQ(outcome(device, {{"op", "get"}, {"path", "stanza"}}), "permission_denied");
  EXPECT_EQ(outcome(anna, {{"op", "get"}, {"path", "stanza"}}), "ack");
  // A password change reaches a watcher of the record as nothing at all.
  Client watcher = connect();
  ASSERT_EQ(outcome(watcher, {{"op", "listen"}, {"sub", 1}, {"path", "users/anna"}}), "ack");
  ASSERT_EQ(outcome(anna, {{"op", "set"}, {"path", "users/anna/password"}, {"value", "altra"}}), "ack");
  // The listen request emptied the sink, so a frame found here could only come from the password
  // change. The call to front() is reached only when the check fails, that is, when there is a
  // frame.
  EXPECT_TRUE(watcher.sink->frames.empty()) << watcher.sink->frames.front();
}

TEST_F(AccountsTest, OperatorCredential) {
  Client c = connect();
  // These failures count against the connection's budget and the clock does not move, so the
  // default burst must leave a token for the correct credential further down.
  EXPECT_EQ(outcome(c, {{"op", "operator"}, {"credential", "sbagliata"}}), "auth_failed");
  EXPECT_EQ(outcome(c, {{"op", "operator"}, {"credential", std::string(kOperatorKey) + "x"}}), "auth_failed");
  EXPECT_EQ(outcome(c, {{"op", "operator"}, {"credential", ""}}), "auth_failed");
  EXPECT_EQ(outcome(c, {{"op", "operator"}, {"credential", 5}}), "bad_request");
  EXPECT_EQ(outcome(c, {{"op", "operator"}}), "bad_request");
  // The same path is written again after the operator login, so the two results show what the
  // credential adds.
  EXPECT_EQ(outcome(c, {{"op", "set"}, {"path", "man"}, {"value", true}}), "permission_denied");
  Json ok = last(c, {{"op", "operator"}, {"credential", kOperatorKey}});
  ASSERT_EQ(ok["op"], "ack");
  EXPECT_EQ(ok["operator"], true);
  // Includes paths that PerUserWriteRights shows refused to an ordinary user, such as `versione`
  // and `altro/x`.
  for (const char* path : {"man", "versione", "stagione", "altro/x", "users/anna/mnt", "stanza/t1/x"}) {
    EXPECT_EQ(outcome(c, {{"op", "set"}, {"path", path}, {"value", 1}}), "ack") << path;
  }
  EXPECT_EQ(logged_.find(kOperatorKey), std::string::npos);
  // Logout takes away operator rights as well as the user binding.
  EXPECT_EQ(outcome(c, {{"op", "logout"}}), "ack");
  EXPECT_EQ(outcome(c, {{"op", "set"}, {"path", "man"}, {"value", 2}}), "permission_denied");
  // Without a device the operator rights grant nothing.
  Client anonymous = connect(false);
  // The credential itself is accepted without a device, so the refusal below comes from the access
  // rules and not from the check.
  ASSERT_EQ(outcome(anonymous, {{"op", "operator"}, {"credential", kOperatorKey}}), "ack");
  EXPECT_EQ(outcome(anonymous, {{"op", "set"}, {"path", "man"}, {"value", 3}}), "permission_denied");
}

TEST_F(AccountsTest, NoOperatorCredentialDisablesOperators) {
  // Replaces the credential set by the fixture. From here the formerly right one and the empty one
  // get the same answer: an empty credential must not match an empty setting.
  core_.setOperatorCredential("");
  Client c = connect();
  EXPECT_EQ(outcome(c, {{"op", "operator"}, {"credential", kOperatorKey}}), "operator_disabled");
  EXPECT_EQ(outcome(c, {{"op", "operator"}, {"credential", ""}}), "operator_disabled");
  EXPECT_EQ(outcome(c, {{"op", "set"}, {"path", "man"}, {"value", true}}), "permission_denied");
}

TEST_F(AccountsTest, RegistrationByCreateBinds) {
  Client c = connect();
  const Json record = {{"password", hashOf("nuova-pw")}, {"mnt", 0}};
  // A create below a record, or by a connection without a device, registers nobody.
  EXPECT_EQ(outcome(c, {{"op", "create"}, {"path", "users/nuovo/mnt"}, {"value", 1}}), "permission_denied");
  Client anonymous = connect(false);
  EXPECT_EQ(outcome(anonymous, {{"op", "create"}, {"path", "users/nuovo"}, {"value", record}}), "permission_denied");
  // The refused attempts must leave no trace, or the name would hold a partial record before the
  // real registration.
  EXPECT_TRUE(stored("users/nuovo").is_null());

  Json created = last(c, {{"op", "create"}, {"path", "users/nuovo"}, {"value", record}});
  ASSERT_EQ(created["op"], "ack");
  EXPECT_EQ(created["created"], true);
  // The reply names the user, and the writes that follow succeed without a login: creating the
  // record is what bound the connection.
  EXPECT_EQ(created["user"], "nuovo");
  EXPECT_EQ(outcome(c, {{"op", "set"}, {"path", "users/nuovo/mnt"}, {"value", 5}}), "ack");
  EXPECT_EQ(outcome(c, {{"op", "set"}, {"path", "stanza/nuovo/x"}, {"value", 1}}), "ack");
  // The stored hash works for a later login.
  Client later = connect();
  // This connection has a device of its own with no binding, so the login has to go through the
  // stored hash.
  EXPECT_EQ(login(later, "nuovo", "nuova-pw"), "ack");
}

// A name that only others wrote to (an invitation or a friend request sent to a free name) is not
// taken: the registration replaces the stub, where before anyone could block a name for good.
TEST_F(AccountsTest, ARegistrationReplacesARecordThatHoldsNoAccount) {
  // Bruno registers first because a write to someone else's record needs a logged-in user.
  Client bruno = connect();
  EXPECT_EQ(outcome(bruno, {{"op", "create"}, {"path", "users/bruno"}, {"value", {{"password", hashOf("b")}}}}), "ack");
  EXPECT_EQ(outcome(bruno, {{"op", "set"}, {"path", "users/libero/msg"}, {"value", "inv,bruno"}}), "ack");
  // A friend request needs the list a registration writes: none is started under a free name.
  EXPECT_EQ(outcome(bruno, {{"op", "set"}, {"path", "users/libero/richieste"}, {"value", "bruno"}}),
            "permission_denied");
  EXPECT_EQ(outcome(bruno, {{"op", "set"}, {"path", "users/libero/amici"}, {"value", "bruno"}}), "ack");
  // Messages and friends do not make an account: without a password the name still answers as
  // unknown.
  EXPECT_EQ(login(bruno, "libero", "x"), "user_not_found");

  Client newcomer = connect();
  const Json record = {{"password", hashOf("libero-pw")}, {"mnt", 100}, {"msg", ""}};
  Json created = last(newcomer, {{"op", "create"}, {"path", "users/libero"}, {"value", record}});
  // Bruno's writes were already at this path, and still the answer is created:true.
  EXPECT_EQ(created["created"], true) << created;
  EXPECT_EQ(created["user"], "libero");
  EXPECT_EQ(stored("users/libero/mnt"), 100);
  EXPECT_TRUE(stored("users/libero/amici").is_null()) << "the stub is replaced, not merged";
  // Once it holds an account, the name is taken.
  Client late = connect();
  // The taken name is not an error: the reply is an acknowledgement whose `created` is false, so
  // callers must read that field.
  EXPECT_EQ(last(late, {{"op", "create"}, {"path", "users/libero"}, {"value", record}})["created"], false);
  // Other creates keep their plain meaning: anything there is there.
  EXPECT_EQ(last(newcomer, {{"op", "create"}, {"path", "stanza/libero"}, {"value", {{"a", 1}}}})["created"], true);
  // The first room create succeeded, so the second finds a value and reports false, with no test
  // for a password as under `users`.
  EXPECT_EQ(last(newcomer, {{"op", "create"}, {"path", "stanza/libero"}, {"value", {{"a", 2}}}})["created"], false);
}

// Writing a hidden value exactly is refused like any other value, whatever the op: an
// acknowledgement would confirm the guess (here of a plain password record, which any hash
// check would otherwise protect).
TEST_F(AccountsTest, AHiddenValueCannotBeConfirmedByWritingItExactly) {
  Client owner = connect();
  // The password is stored as plain text here on purpose, since that is the form in which an equal
  // write would change nothing.
  EXPECT_EQ(outcome(owner, {{"op", "create"}, {"path", "users/bruno"}, {"value", {{"password", "bruno-pw"}, {"mnt", 5}}}}), "ack");
  Client carla = connect();
  EXPECT_EQ(outcome(carla, {{"op", "create"}, {"path", "users/carla"}, {"value", {{"password", hashOf("c")}}}}), "ack");
  Client device = connect();  // signed in, logged in as nobody
  // One probe for each way of carrying the value. The update that also sends a message pairs a
  // forbidden path with one another user may write, and must be refused whole.
  const std::vector<Json> probes = {
      {{"op", "set"}, {"path", "users/bruno/password"}, {"value", "bruno-pw"}},
      {{"op", "update"}, {"path", "users/bruno"}, {"values", {{"password", "bruno-pw"}}}},
      {{"op", "update"}, {"path", "users/bruno"}, {"values", {{"password", "bruno-pw"}, {"msg", "ciao"}}}},
      {{"op", "onDisconnectSet"}, {"path", "users/bruno/password"}, {"value", "bruno-pw"}},
      {{"op", "create"}, {"path", "users/bruno/password"}, {"value", "bruno-pw"}},
  };
  for (Client* who : {&carla, &device}) {
    for (const Json& probe : probes) {
      // The right and the wrong guess must get the same answer. Two clients, five probes and two
      // guesses make twenty refusals.
      for (const char* guess : {"bruno-pw", "sbagliata"}) {
        Json frame = probe;
        // The guess replaces the password wherever the frame carries it; the message beside it in
        // `values` is left as it was.
        if (frame.contains("value")) frame["value"] = guess;
        if (frame.contains("values")) frame["values"]["password"] = guess;
        SCOPED_TRACE(frame.dump() + (who == &carla ? " by another user" : " by a device"));
        EXPECT_EQ(outcome(*who, frame), "permission_denied");
      }
    }
  }
  EXPECT_EQ(login(owner, "bruno", "bruno-pw"), "ack") << "the record is as it was";
  EXPECT_EQ(stored("users/bruno/mnt"), 5);
  // The message was permitted by itself, so its absence shows that no part of the mixed update was
  // applied.
  EXPECT_TRUE(stored("users/bruno/msg").is_null());
}

// A create at a taken path says "already there" only to who may read it or could have written it;
// to anyone else it answers as for an absent path, so creates cannot probe what is hidden.
TEST_F(AccountsTest, ACreateTellsNoStrangerWhatIsThere) {
  Client owner = connect();
  EXPECT_EQ(outcome(owner, {{"op", "create"}, {"path", "users/oste"}, {"value", {{"password", hashOf("o")}}}}), "ack");
  // Gives the owner a room, so that the table below can compare an existing path with an absent
  // one.
  EXPECT_EQ(outcome(owner, {{"op", "set"}, {"path", "stanza/oste/a"}, {"value", 1}}), "ack");
  Client stranger = connect();  // signed in, logged in as nobody: stanza/ is neither readable nor writable
  struct Case {
    const char* path;
    const char* expected;
  } cases[] = {
      {"stanza/oste", "permission_denied"},  // there
      {"stanza/libera", "permission_denied"},   // absent: the same answer
      {"users/oste", "ack"},                    // a registered name is public (created:false)
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.path);
    // One value serves all three paths: it holds a password, as a registration does, and a field
    // `a` that differs from the room's 1, so an overwrite would show.
    Json reply = last(stranger, {{"op", "create"}, {"path", k.path}, {"value", {{"password", "x"}, {"a", 2}}}});
    EXPECT_EQ(reply["op"] == "ack" ? "ack" : reply.value("code", "?"), k.expected) << reply;
    if (reply["op"] == "ack") {
      // An acknowledgement here must say that nothing was created; a true would mean that the
      // registered name had been taken over.
      EXPECT_EQ(reply["created"], false);
    }
  }
  // Neither refusal wrote anything: the room keeps its value and the free name stays free.
  EXPECT_EQ(stored("stanza/oste/a"), 1);
  EXPECT_TRUE(stored("stanza/libera").is_null());
  EXPECT_EQ(last(owner, {{"op", "create"}, {"path", "stanza/oste"}, {"value", {{"a", 3}}}})["created"], false)
      << "a reader still learns it is there";
}

TEST_F(AccountsTest, RacingRegistrationsOneWins) {
  // Both connections are open before either registers. The core handles the frames in the order
  // received, so the first is the winner.
  Client first = connect(), second = connect();
  Json a = last(first, {{"op", "create"}, {"path", "users/gara"}, {"value", {{"password", "primo"}}}});
  Json b = last(second, {{"op", "create"}, {"path", "users/gara"}, {"value", {{"password", "secondo"}}}});
  EXPECT_EQ(a["created"], true);
  EXPECT_EQ(b["op"], "ack");
  EXPECT_EQ(b["created"], false);
  // The loser must not learn a user from the reply, since a `user` field would mean it had been
  // bound to an account it did not create.
  EXPECT_FALSE(b.contains("user"));
  EXPECT_EQ(stored("users/gara/password"), "primo");
  // Checks the binding by its effect: the loser cannot change the password, while the winner
  // writes to the record at once.
  EXPECT_EQ(outcome(second, {{"op", "set"}, {"path", "users/gara/password"}, {"value", "mio"}}), "permission_denied");
  EXPECT_EQ(outcome(first, {{"op", "set"}, {"path", "users/gara/mnt"}, {"value", 1}}), "ack");
  EXPECT_EQ(stored("users/gara/password"), "primo");
}

TEST_F(AccountsTest, OnDisconnectWritesKeepTheRightsOfTheirRegistration) {
  seedAnnaAndBruno();
  Client anna = loggedIn("anna", "anna-pw");
  ASSERT_EQ(outcome(anna, {{"op", "onDisconnectSet"}, {"path", "users/anna/stato"}, {"value", "off"}}), "ack");
  // Unbinding, or binding to someone else, after registering changes nothing for the registration.
  ASSERT_EQ(outcome(anna, {{"op", "login"}, {"user", "bruno"}, {"password", "bruno-pw"}}), "ack");
  // The same connection now registers a second write as bruno, so it holds two registrations made
  // under different users.
  ASSERT_EQ(outcome(anna, {{"op", "onDisconnectSet"}, {"path", "users/bruno/stato"}, {"value", "off"}}), "ack");
  ASSERT_EQ(outcome(anna, {{"op", "logout"}}), "ack");
  // Registering a write the connection may not make is refused up front.
  EXPECT_EQ(outcome(anna, {{"op", "onDisconnectSet"}, {"path", "users/anna/mnt"}, {"value", 0}}), "permission_denied");
  // Closing runs the registered writes. The connection has no user by now, so both can succeed
  // only with the rights held when each was registered.
  core_.close(anna.id);
  EXPECT_EQ(stored("users/anna/stato"), "off");
  EXPECT_EQ(stored("users/bruno/stato"), "off");
  // The refused registration must not have been queued: its 0 would have replaced the 10.
  EXPECT_EQ(stored("users/anna/mnt"), 10);
}

TEST_F(AccountsTest, ALaterConnectionOfTheDeviceIsTheUserItLastSignedInAs) {
  seedAnnaAndBruno();
  using Step = std::pair<Json, const char*>;  // a request on the first connection, and its outcome
  const Json annaLogin = {{"op", "login"}, {"user", "anna"}, {"password", "anna-pw"}};
  const Json brunoLogin = {{"op", "login"}, {"user", "bruno"}, {"password", "bruno-pw"}};
  const Json brunoGuess = {{"op", "login"}, {"user", "bruno"}, {"password", "indovino"}};
  const Json logout = {{"op", "logout"}};
  // Each case plays its steps on one connection of a new device, then opens a second with the same
  // credential. `bound` is what the last successful login, registration or logout should have left
  // on the device.
  struct Case {
    const char* name;
    std::vector<Step> steps;
    const char* bound;  // the user of the later connection; "" for none
  } cases[] = {
      {"login", {{annaLogin, "ack"}}, "anna"},
      {"login, then logout", {{annaLogin, "ack"}, {logout, "ack"}}, ""},
      {"login, logout, login again", {{annaLogin, "ack"}, {logout, "ack"}, {brunoLogin, "ack"}}, "bruno"},
      {"login as one user, then another", {{annaLogin, "ack"}, {brunoLogin, "ack"}}, "bruno"},
      {"wrong login after a login", {{annaLogin, "ack"}, {brunoGuess, "wrong_password"}}, "anna"},
      {"wrong login only", {{brunoGuess, "wrong_password"}}, ""},
      {"login of nobody after a login",
       {{annaLogin, "ack"}, {{{"op", "login"}, {"user", "nessuno"}, {"password", "x"}}, "user_not_found"}},
       "anna"},
      {"registration", {{{{"op", "create"}, {"path", "users/nuovo"}, {"value", {{"password", "nuovo-pw"}}}}, "ack"}},
       "nuovo"},
      // A taken name answers created:false and registers nobody.
      {"registration of a taken name after a login",
       {{annaLogin, "ack"}, {{{"op", "create"}, {"path", "users/bruno"}, {"value", {{"password", "mio"}}}}, "ack"}},
       "anna"},
      {"operator", {{{{"op", "operator"}, {"credential", kOperatorKey}}, "ack"}}, ""},
  };
  int mark = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string credential;
    Client first = newDevice(&credential);
    // A step with an unexpected outcome ends the whole test, because the binding checked
    // afterwards would mean nothing.
    for (const auto& [frame, expected] : c.steps) ASSERT_EQ(outcome(first, frame), expected) << frame;
    Json ack;
    // The first connection is still open, so the binding must be known to the service as soon as
    // the step is answered, not when the connection closes.
    Client later = sameDevice(credential, &ack);
    const std::string bound = c.bound;
    ++mark;  // each probe write changes the value, so the access rules always judge it
    if (bound.empty()) {
      // With no binding, neither the user's record nor a room may be written, and the reply must
      // not name a user.
      EXPECT_FALSE(ack.contains("user")) << ack;
      EXPECT_EQ(outcome(later, {{"op", "set"}, {"path", "users/anna/mnt"}, {"value", mark}}), "permission_denied");
      EXPECT_EQ(outcome(later, {{"op", "set"}, {"path", "stanza/t1/x"}, {"value", mark}}), "permission_denied");
    } else {
      EXPECT_EQ(ack["user"], bound) << ack;
      // Picks a user other than the bound one: for "nuovo" it is anna. The device must carry the
      // rights of one user and no more.
      const std::string other = bound == "anna" ? "bruno" : "anna";
      EXPECT_EQ(outcome(later, {{"op", "set"}, {"path", "users/" + bound + "/mnt"}, {"value", mark}}), "ack");
      EXPECT_EQ(outcome(later, {{"op", "set"}, {"path", "users/" + other + "/mnt"}, {"value", mark}}),
                "permission_denied");
    }
    // Operator rights stay with the connection that earned them.
    EXPECT_EQ(outcome(later, {{"op", "set"}, {"path", "man"}, {"value", mark}}), "permission_denied");
  }
}

TEST_F(AccountsTest, SignInWithANewDeviceKeepsTheUserAndAKnownDeviceBringsItsOwn) {
  seedAnnaAndBruno();
  std::string unbound;
  // Kept aside until the end of the test, when its credential is presented by a connection that
  // already has a user.
  Client spare = newDevice(&unbound);  // a device nobody logged in on
  // Logged in before signing in: the device created now is bound to the connection's user.
  Client c = connect(false);
  // The login works before any signIn, so the connection has a user but no device yet.
  ASSERT_EQ(login(c, "anna", "anna-pw"), "ack");
  Json issued = last(c, {{"op", "signIn"}});
  ASSERT_EQ(issued["op"], "ack");
  EXPECT_EQ(issued["created"], true);
  EXPECT_EQ(issued["user"], "anna");
  Json ack;
  // Shows that the binding was stored with the new device and did not merely appear in the reply.
  Client later = sameDevice(issued["credential"], &ack);
  EXPECT_EQ(ack["user"], "anna");
  // Presenting an unbound device's credential leaves the connection with no user, and binds nothing.
  Json switched = last(c, {{"op", "signIn"}, {"credential", unbound}});
  ASSERT_EQ(switched["op"], "ack");
  // A known device decides the user, even when it has none: anna's binding on this connection
  // ends, as the refused write below confirms.
  EXPECT_FALSE(switched.contains("user")) << switched;
  EXPECT_EQ(outcome(c, {{"op", "set"}, {"path", "users/anna/mnt"}, {"value", 11}}), "permission_denied");
  // Presents the spare device once more to make sure that anna's login did not pass on to it.
  sameDevice(unbound, &ack);
  EXPECT_FALSE(ack.contains("user")) << ack;
  // A refused signIn leaves the connection as it was.
  EXPECT_EQ(outcome(later, {{"op", "signIn"}, {"credential", "d:nope"}}), "auth_failed");
  // This connection was anna's through its device. The failed signIn must not clear that, so her
  // record is still writable.
  EXPECT_EQ(outcome(later, {{"op", "set"}, {"path", "users/anna/mnt"}, {"value", 12}}), "ack");
}

TEST_F(AccountsTest, ARegistrationOfAFreedNameUnbindsTheDevicesOfTheOldAccount) {
  // Two devices belong to the old account, one bound by the registration and one by a login, so
  // both ways of binding are covered.
  std::string firstOld, secondOld, fresh;
  Client owner = newDevice(&firstOld);
  ASSERT_EQ(outcome(owner, {{"op", "create"}, {"path", "users/libero"}, {"value", {{"password", "vecchia"}}}}), "ack");
  Client ownerElsewhere = newDevice(&secondOld);
  ASSERT_EQ(login(ownerElsewhere, "libero", "vecchia"), "ack");
  // Frees the name while both devices still refer to it; the next registration is a different
  // account under the same name.
  ASSERT_EQ(outcome(owner, {{"op", "remove"}, {"path", "users/libero"}}), "ack");  // the owner deletes the account
  Client newcomer = newDevice(&fresh);
  ASSERT_EQ(outcome(newcomer, {{"op", "create"}, {"path", "users/libero"}, {"value", {{"password", "nuova"}}}}), "ack");
  // If the bindings outlived the old account, these devices would come back as "libero" with
  // rights over the newcomer's record, including its password.
  for (const std::string* credential : {&firstOld, &secondOld}) {
    Json ack;
    Client old = sameDevice(*credential, &ack);
    EXPECT_FALSE(ack.contains("user")) << ack;
    EXPECT_EQ(outcome(old, {{"op", "set"}, {"path", "users/libero/password"}, {"value", "presa"}}),
              "permission_denied");
  }
  Json ack;
  sameDevice(fresh, &ack);
  // The unbinding must spare the device that has just registered, so the new owner is still
  // recognised.
  EXPECT_EQ(ack["user"], "libero");
  EXPECT_EQ(stored("users/libero/password"), "nuova");
}

TEST(PasswordCheckTest, OnlyHashesAreVerifiedAndEmptyNeverMatches) {
  const std::string hash = hashOf("pw");
  EXPECT_EQ(db::checkPassword(hash, "pw"), db::PasswordCheck::Match);
  // The stored text is not a password for itself: a value in hash form is verified as a hash and
  // not compared as text.
  EXPECT_EQ(db::checkPassword(hash, hash), db::PasswordCheck::Mismatch);
  EXPECT_EQ(db::checkPassword("pw", "pw"), db::PasswordCheck::Match);
  EXPECT_EQ(db::checkPassword("pw", "PW"), db::PasswordCheck::Mismatch);
  // Equal empty texts are Unusable and not a Match, so a record with an empty password lets nobody
  // in.
  EXPECT_EQ(db::checkPassword("", ""), db::PasswordCheck::Unusable);
  // This cost would take 99 passes, so it is turned down as Unusable, a different result from a
  // wrong password.
  EXPECT_EQ(db::checkPassword("$argon2id$v=19$m=65536,t=99,p=1$c2FsdA$aGFzaA", "x"), db::PasswordCheck::Unusable);
  // The clients' own cost is checked.
  char clients[crypto_pwhash_STRBYTES];
  // The 2 is the length of "pw". Hashing with libsodium's own interactive limits pins the cost
  // that the check must continue to accept.
  ASSERT_EQ(crypto_pwhash_str(clients, "pw", 2, crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE), 0);
  EXPECT_EQ(db::checkPassword(clients, "pw"), db::PasswordCheck::Match);
  // The memory figure is in KiB: 131072 is 128 MiB, twice the 65536 (64 MiB) of the interactive
  // limit, with the same two passes.
  EXPECT_EQ(db::checkPassword("$argon2id$v=19$m=131072,t=2,p=1$c2FsdA$aGFzaA", "x"), db::PasswordCheck::Unusable)
      << "dearer than the clients' cost";
  // The memory is within bounds here, but five passes are too many, so both parts of the cost are
  // limited.
  EXPECT_EQ(db::checkPassword("$argon2id$v=19$m=65536,t=5,p=1$c2FsdA$aGFzaA", "x"), db::PasswordCheck::Unusable);
  // Starts like a hash but has none of its fields. It must not fall back to being compared as
  // plain text.
  EXPECT_EQ(db::checkPassword("$argon2" + std::string(200, 'x'), "x"), db::PasswordCheck::Unusable);
  // The explicit length keeps the zero byte as the last of the 28; built from the bare literal,
  // the string would stop just before it.
  EXPECT_EQ(db::checkPassword(std::string("$argon2id$v=19$m=8,t=1,p=1$\0x", 28), "x"), db::PasswordCheck::Unusable);
  // This number, about 10 to the 20th, does not fit in 64 bits. It must be refused while the text
  // is read, not wrap round to a small and acceptable cost.
  EXPECT_EQ(db::checkPassword("$argon2id$v=19$m=99999999999999999999,t=1,p=1$c2FsdA$aGFzaA", "x"), db::PasswordCheck::Unusable);
}

}  // namespace
}  // namespace tarvola::server
