// Logins whose password check answers later (a worker pool in the service): the connection's later
// frames wait for the answer and are judged with the identity it gives, other connections go on,
// and the budgets, bounds and ends of connections hold while checks are running.
#include <sodium.h>

#include <gtest/gtest.h>

#include "db/update.h"
#include "server/memory_store.h"
#include "server/password_verifier.h"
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

// Keeps every check until the test answers it, in any order; the real check decides the result.
class HeldVerifier final : public PasswordVerifier {
 public:
  bool busy = false;    // refuses every job, as a full pool does
  bool throws = false;  // fails to take the job (out of memory queueing it)

  // Throwing and returning false both leave no job behind, so done is not called for them. True
  // means the job is held and done comes later, when the test answers it.
  bool verify(std::string stored, std::string typed, Done done) override {
    if (throws) throw std::bad_alloc();
    if (busy) return false;
    jobs_.push_back({std::move(stored), std::move(typed), std::move(done)});
    return true;
  }
  size_t waiting() const { return jobs_.size(); }
  // Answers the first check waiting of this typed password.
  void answer(const std::string& typed) {
    auto job = std::find_if(jobs_.begin(), jobs_.end(), [&](const Job& j) { return j.typed == typed; });
    ASSERT_NE(job, jobs_.end()) << "no check waits for that password";
    // The job leaves the list before done is called. done lets the connection's held frames run,
    // and a login among them calls verify() again, which appends to jobs_ and would invalidate the
    // iterator.
    Job taken = std::move(*job);
    jobs_.erase(job);
    taken.done(db::checkPassword(taken.stored, taken.typed));
  }
  void answerAll() {
    while (!jobs_.empty()) answer(jobs_.front().typed);
  }

 private:
  struct Job {
    std::string stored, typed;
    Done done;
  };
  std::vector<Job> jobs_;
};

class LoginVerificationTest : public ::testing::Test {
 protected:
  // anna's password is stored as a hash and bruno's as plain text, so both stored forms are
  // checked; the third account holds a number, which cannot be checked at all. The clock reads
  // nowMs_, so time passes only when a test adds to it.
  LoginVerificationTest()
      : rules_(defaultRules()),
        core_(store_, rules_, limits(), [this] { return nowMs_; },
              [this](const std::string& line) { logged_ += line + "\n"; }, &verifier_) {
    seed("users/anna", {{"password", hashOf("anna-pw")}, {"mnt", 10}});
    seed("users/bruno", {{"password", "bruno-pw"}, {"mnt", 20}});
    seed("users/number", {{"password", 12}});
  }
  // Small bounds that a test can reach with few frames. maxFrameBytes leaves room for the 1500
  // byte writes used below, so that those meet the bound on held bytes and not the one on a single
  // frame. The login budgets keep their defaults.
  static CoreLimits limits() {
    CoreLimits l;
    l.maxFrameBytes = 2048;
    l.maxHeldFrames = 8;
    l.maxHeldBytes = 4096;
    return l;
  }

  struct Client {
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    ServiceCore::SessionId id = 0;
    uint64_t nextId = 1;
    std::string credential;  // of its device
  };
  // Returns a connection that is signed in as a new device but as no user. hello and signIn use
  // ids 1 and 2, so a test's first request has id 3, and the sink is left empty.
  Client connect() {
    Client c;
    c.id = core_.open(c.sink, "test");
    send(c, {{"op", "hello"}, {"v", 1}});
    send(c, {{"op", "signIn"}});
    c.credential = take(c).back().value("credential", "");
    return c;
  }
  // Numbers the frames as they are sent. Bytes given to core_ directly take no id.
  void send(Client& c, Json frame) {
    frame["id"] = c.nextId++;
    core_.receive(c.id, frame.dump());
  }
  // Leaves the sink empty, so the next call returns only newer frames.
  std::vector<Json> take(Client& c) { return std::exchange(c.sink->frames, {}); }
  // "ack" or the error code of a reply.
  static std::string outcome(const Json& reply) { return reply["op"] == "ack" ? "ack" : reply.value("code", "?"); }
  // Sends a request that is answered at once, and returns its outcome.
  std::string now(Client& c, Json frame) {
    send(c, std::move(frame));
    auto frames = take(c);
    // Any number of frames but one becomes a text that matches no expected outcome. A request that
    // is wrongly held thus fails the comparison and shows what was there.
    return frames.size() == 1 ? outcome(frames[0]) : "frames: " + Json(frames).dump();
  }
  static Json login(const std::string& user, const std::string& password) {
    return {{"op", "login"}, {"user", user}, {"password", password}};
  }
  static Json setMnt(const std::string& user, int value) {
    return {{"op", "set"}, {"path", "users/" + user + "/mnt"}, {"value", value}};
  }
  // The user a later connection of c's device is, "" for none.
  std::string deviceUser(const Client& c) {
    // Asks through a new connection that presents the same credential. The answer is what the
    // store keeps for the device, not what c's own session holds, and it can be had after c was
    // closed.
    Client later;
    later.id = core_.open(later.sink, "test");
    send(later, {{"op", "hello"}, {"v", 1}});
    send(later, {{"op", "signIn"}, {"credential", c.credential}});
    return take(later).back().value("user", "");
  }
  // Writes straight to the store, past the core and its access rules. That sets up accounts and
  // lets a test change a record while a check on it is running. A null value removes the record.
  void seed(const std::string& path, Json value) {
    db::WriteBatch batch;
    std::string why;
    ASSERT_TRUE(db::makeWriteBatch(*db::parsePath(path), {{"", std::move(value)}}, &batch, &why)) << why;
    store_.apply(batch);
  }
  Json stored(const std::string& path) { return db::nodeToJson(db::nodeAt(store_.root(), *db::parsePath(path))); }

  int64_t nowMs_ = 1'000'000;
  std::string logged_;
  MemoryStore store_;
  db::AccessRules rules_;
  HeldVerifier verifier_;
  // Declared last because it is built from the members above and its callbacks use them: they must
  // exist before it and outlive it.
  ServiceCore core_;
};

// The same frames follow a right and a wrong password. Nothing may be answered before the check;
// then five frames come in the order sent: the login (id 3), the write (4), the binary frame's
// error, the ping (5) and the error for the oversized frame.
TEST_F(LoginVerificationTest, FramesAfterALoginWaitForItsAnswerAndAreJudgedByIt) {
  struct Case {
    const char* typed;
    const char* login;
    const char* write;  // of users/anna/mnt, sent right after the login
  } cases[] = {
      {"anna-pw", "ack", "ack"},
      {"guess", "wrong_password", "permission_denied"},
  };
  // Each pass writes a new value, so a stored one can be traced to its write: the first stores
  // 101, and the second must leave it there and not store 102.
  int mark = 100;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.typed);
    const Json before = stored("users/anna/mnt");
    Client c = connect(), other = connect();
    send(c, login("anna", k.typed));
    send(c, setMnt("anna", ++mark));
    core_.receiveBinary(c.id);
    send(c, {{"op", "ping"}});
    // 3000 bytes against a limit of 2048. Refusing it on arrival would close the connection before
    // the frames ahead of it were answered.
    core_.receive(c.id, std::string(3000, ' '));  // over maxFrameBytes: refused, and closed, in its turn
    EXPECT_TRUE(c.sink->frames.empty()) << "answered before the login's check";
    EXPECT_FALSE(c.sink->closed);
    EXPECT_EQ(verifier_.waiting(), 1u);
    // Another connection is not held up by the check.
    EXPECT_EQ(now(other, {{"op", "ping"}}), "ack");
    EXPECT_EQ(now(other, {{"op", "get"}, {"path", "users/bruno/mnt"}}), "ack");

    // The callback runs within this call, so all the replies are in the sink when it returns.
    verifier_.answer(k.typed);
    auto frames = take(c);
    ASSERT_EQ(frames.size(), 5u) << Json(frames);
    EXPECT_EQ(frames[0]["id"], 3);
    EXPECT_EQ(outcome(frames[0]), k.login);
    EXPECT_EQ(frames[1]["id"], 4);
    EXPECT_EQ(outcome(frames[1]), k.write);
    EXPECT_EQ(frames[2]["code"], "bad_frame");  // the binary frame
    EXPECT_EQ(frames[3]["id"], 5);
    EXPECT_EQ(outcome(frames[3]), "ack");
    EXPECT_EQ(frames[4]["code"], "bad_frame");
    // 1009 is the WebSocket close code for a message that is too big.
    EXPECT_EQ(c.sink->closed, 1009);
    EXPECT_EQ(stored("users/anna/mnt"), std::string(k.write) == "ack" ? Json(mark) : before);
    EXPECT_EQ(deviceUser(c), std::string(k.login) == "ack" ? "anna" : "");
  }
  // Neither the right password nor a line containing it may reach the log.
  EXPECT_EQ(logged_.find("anna-pw"), std::string::npos);
}

// Releasing held frames has to stop at the next login. The first answer brings one reply and
// starts the second check; the write behind it stays held, since it must be judged as anna, and
// comes out with the second answer.
TEST_F(LoginVerificationTest, ALoginAmongTheHeldFramesWaitsAgain) {
  Client c = connect();
  send(c, login("anna", "guess"));
  send(c, login("anna", "anna-pw"));
  send(c, setMnt("anna", 11));
  verifier_.answer("guess");
  auto frames = take(c);
  ASSERT_EQ(frames.size(), 1u) << Json(frames);
  EXPECT_EQ(outcome(frames[0]), "wrong_password");
  EXPECT_EQ(verifier_.waiting(), 1u) << "the second login's check";
  verifier_.answer("anna-pw");
  frames = take(c);
  ASSERT_EQ(frames.size(), 2u) << Json(frames);
  EXPECT_EQ(frames[0]["user"], "anna");
  EXPECT_EQ(outcome(frames[1]), "ack");
  EXPECT_EQ(stored("users/anna/mnt"), 11);
}

// Both connections write to their own record and to the other's, so a swapped identity would show
// as a wrong ack or a wrong denial. b is answered first although a asked first, and a must stay
// silent until its own answer.
TEST_F(LoginVerificationTest, ChecksAnsweredOutOfOrderGiveEachConnectionItsOwnIdentity) {
  Client a = connect(), b = connect();
  send(a, login("anna", "anna-pw"));
  send(a, setMnt("anna", 11));
  send(a, setMnt("bruno", 11));
  send(b, login("bruno", "bruno-pw"));
  send(b, setMnt("bruno", 22));
  send(b, setMnt("anna", 22));
  verifier_.answer("bruno-pw");
  EXPECT_TRUE(a.sink->frames.empty());
  auto frames = take(b);
  ASSERT_EQ(frames.size(), 3u) << Json(frames);
  EXPECT_EQ(frames[0]["user"], "bruno");
  EXPECT_EQ(outcome(frames[1]), "ack");
  EXPECT_EQ(outcome(frames[2]), "permission_denied");
  verifier_.answer("anna-pw");
  frames = take(a);
  ASSERT_EQ(frames.size(), 3u) << Json(frames);
  EXPECT_EQ(frames[0]["user"], "anna");
  EXPECT_EQ(outcome(frames[1]), "ack");
  EXPECT_EQ(outcome(frames[2]), "permission_denied");
  EXPECT_EQ(stored("users/anna/mnt"), 11);
  EXPECT_EQ(stored("users/bruno/mnt"), 22);
}

TEST_F(LoginVerificationTest, AConnectionThatEndsDuringItsCheckIsNeitherAnsweredNorBound) {
  for (const char* typed : {"anna-pw", "guess"}) {
    SCOPED_TRACE(typed);
    Client c = connect();
    send(c, login("anna", typed));
    send(c, setMnt("anna", 99));
    // The session ends while its check is running. The answer then arrives for nobody and has to
    // be dropped together with the held write.
    core_.close(c.id);
    verifier_.answer(typed);
    EXPECT_TRUE(c.sink->frames.empty()) << Json(c.sink->frames);
    // Even the right password must not bind the device once the connection is gone.
    EXPECT_EQ(deviceUser(c), "");
    EXPECT_EQ(stored("users/anna/mnt"), 10);
  }
  // A connection resumed by a new one ends the same way.
  Client old;
  old.id = core_.open(old.sink, "test");
  send(old, {{"op", "hello"}, {"v", 1}});
  // The session token from the hello is enough to resume, so this connection does not sign in.
  const std::string token = take(old).back()["session"];
  send(old, login("anna", "anna-pw"));
  Client fresh;
  fresh.id = core_.open(fresh.sink, "test");
  // Resuming with the old token makes the core end the old connection, seen below as close code
  // 1000, a normal closure.
  send(fresh, {{"op", "hello"}, {"v", 1}, {"resume", token}});
  verifier_.answer("anna-pw");
  EXPECT_TRUE(old.sink->frames.empty());
  EXPECT_EQ(old.sink->closed, 1000);
}

// Checks still running and guesses whose connection has gone: neither lets a guesser past the
// name's budget.
TEST_F(LoginVerificationTest, TheNamesBudgetHoldsWhileChecksRun) {
  // Default limits serve here because the fixture's limits() leaves those for logins as they are.
  const CoreLimits limits;
  const int perUser = static_cast<int>(limits.failedLoginBurstPerUser);
  {
    SCOPED_TRACE("parallel guesses on many connections");
    std::vector<Client> guessers;
    // Each guess comes from a connection of its own, so no connection's budget is spent and only
    // the name's can refuse.
    for (int i = 0; i < perUser; ++i) {
      guessers.push_back(connect());
      send(guessers.back(), login("anna", "guess" + std::to_string(i)));
    }
    EXPECT_EQ(verifier_.waiting(), static_cast<size_t>(perUser));
    Client oneMore = connect();
    EXPECT_EQ(now(oneMore, login("anna", "guess-extra")), "rate_limited") << "checks running count as failures";
    send(oneMore, login("bruno", "bruno-pw"));
    verifier_.answer("bruno-pw");
    EXPECT_EQ(outcome(take(oneMore).back()), "ack") << "another name is unaffected";
    verifier_.answerAll();
    // The guesses have failed by now, so the refusal rests on real failures. It meets the right
    // password too, because the budget is asked before any check.
    EXPECT_EQ(now(oneMore, login("anna", "anna-pw")), "rate_limited");
  }
  // Moves the clock far enough to refill a spent budget: the burst divided by the rate, in
  // milliseconds. A burst of 10 at 2 per second, for instance, would need 10 * 1000 / 2 = 5000.
  nowMs_ += static_cast<int64_t>(perUser * 1000 / limits.failedLoginsPerSecondPerUser);
  {
    SCOPED_TRACE("successful checks give their share back");
    std::vector<Client> players;
    for (int i = 0; i < perUser; ++i) {
      players.push_back(connect());
      send(players.back(), login("anna", "anna-pw"));
    }
    verifier_.answerAll();
    for (Client& p : players) EXPECT_EQ(take(p).back()["user"], "anna");
    Client late = connect();
    send(late, login("anna", "anna-pw"));
    // As many logins as the name's whole burst have succeeded at this same instant, and one more
    // still gets its check. A success therefore costs the name nothing.
    EXPECT_EQ(verifier_.waiting(), 1u);
    verifier_.answerAll();
    EXPECT_EQ(outcome(take(late).back()), "ack");
  }
  nowMs_ += static_cast<int64_t>(perUser * 1000 / limits.failedLoginsPerSecondPerUser);
  {
    SCOPED_TRACE("guesses whose connection closed before the answer");
    for (int i = 0; i < perUser; ++i) {
      Client guesser = connect();
      send(guesser, login("anna", "closed-guess" + std::to_string(i)));
      // The connection is gone before the wrong answer comes, yet the name has to be charged, or
      // hanging up early would make guesses free. The answers come one by one, so it is failures
      // and not running checks that use up the budget.
      core_.close(guesser.id);
      verifier_.answer("closed-guess" + std::to_string(i));
    }
    Client fresh = connect();
    EXPECT_EQ(now(fresh, login("anna", "anna-pw")), "rate_limited");
  }
}

// These outcomes follow from the frame and the stored record alone, so the verifier is not asked.
// The ping afterwards shows that the connection was not put on hold for an answer that would never
// come.
TEST_F(LoginVerificationTest, CheapOutcomesAreAnsweredAtOnceWithoutACheck) {
  struct Case {
    const char* name;
    Json frame;
    const char* expected;
  } cases[] = {
      {"no such user", login("nessuno", "x"), "user_not_found"},
      {"stored password not text", login("number", "12"), "auth_failed"},
      {"user not one key", login("anna/password", "x"), "bad_request"},
      {"password missing", {{"op", "login"}, {"user", "anna"}}, "bad_request"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Client c = connect();
    EXPECT_EQ(now(c, k.frame), k.expected);
    EXPECT_EQ(verifier_.waiting(), 0u);
    EXPECT_EQ(now(c, {{"op", "ping"}}), "ack") << "the connection is not held";
  }
}

TEST_F(LoginVerificationTest, ABusyVerifierIsAnsweredUnavailableAndChargesNothing) {
  verifier_.busy = true;
  Client c = connect();
  // Two more than a connection's burst: if a refusal cost anything, the loop would end in
  // rate_limited.
  const int attempts = static_cast<int>(CoreLimits{}.failedLoginBurst) + 2;
  for (int i = 0; i < attempts; ++i) EXPECT_EQ(now(c, login("anna", "anna-pw")), "unavailable");
  EXPECT_EQ(now(c, setMnt("anna", 11)), "permission_denied") << "not held, and not logged in";
  verifier_.busy = false;
  send(c, login("anna", "anna-pw"));
  verifier_.answer("anna-pw");
  EXPECT_EQ(outcome(take(c).back()), "ack");
}

// The record changes while a check runs: a match against the password that was there opens
// nothing any more.
TEST_F(LoginVerificationTest, APasswordChangedDuringTheCheckIsNotAccepted) {
  // What counts is whether the stored text is still the one the check began with. Hashing anna-pw
  // again gives a different text, so that case is refused although the password is the same;
  // writing only mnt leaves the text alone and the login stands.
  struct Case {
    const char* name;
    Json record;  // users/anna after the change; null: removed
    const char* expected;
  } cases[] = {
      {"password changed", {{"password", hashOf("nuova")}, {"mnt", 10}}, "wrong_password"},
      {"account removed", nullptr, "wrong_password"},
      {"the same password, stored anew", {{"password", hashOf("anna-pw")}, {"mnt", 10}}, "wrong_password"},
      {"the record changed, not its password", {{"password", nullptr}, {"mnt", 11}}, "ack"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // Put back at the end of the pass, so that each case starts from the same record.
    const std::string before = stored("users/anna/password");
    Client c = connect();
    send(c, login("anna", "anna-pw"));
    // Asked first, because a null record has no password key and looking one up in it would throw.
    if (k.record.is_null()) {
      seed("users/anna", nullptr);
    } else if (k.record["password"].is_null()) {
      // A null password in the table means that the password is left alone and only mnt is
      // written.
      seed("users/anna/mnt", k.record["mnt"]);
    } else {
      seed("users/anna", k.record);
    }
    // The job carries the text that was stored when the login came, so the check itself matches in
    // all four cases. A refusal can only come from the core looking at the record again.
    verifier_.answer("anna-pw");
    auto frames = take(c);
    ASSERT_EQ(frames.size(), 1u) << Json(frames);
    EXPECT_EQ(outcome(frames[0]), k.expected);
    EXPECT_EQ(deviceUser(c), std::string(k.expected) == "ack" ? "anna" : "");
    seed("users/anna", {{"password", before}, {"mnt", 10}});
  }
}

TEST_F(LoginVerificationTest, AVerifierThatFailsToTakeTheCheckLeavesNothingStuck) {
  verifier_.throws = true;
  // One more than the name's burst, each from a new connection. If a throw left its check counted
  // as running, the name would be used up and the last attempts would get rate_limited.
  const int attempts = static_cast<int>(CoreLimits{}.failedLoginBurstPerUser) + 1;
  for (int i = 0; i < attempts; ++i) {
    Client c = connect();
    EXPECT_EQ(now(c, login("anna", "anna-pw")), "unavailable");
    EXPECT_EQ(now(c, {{"op", "ping"}}), "ack") << "the connection is not held";
  }
  verifier_.throws = false;
  Client c = connect();
  send(c, login("anna", "anna-pw"));
  verifier_.answer("anna-pw");
  EXPECT_EQ(outcome(take(c).back()), "ack") << "no check was left counted against the name";
}

TEST_F(LoginVerificationTest, HeldFramesAreBounded) {
  const CoreLimits bounds = limits();
  const std::string big(1500, 'x');  // three of them pass maxHeldBytes (4096)
  struct Case {
    const char* name;
    size_t frames;  // sent after the login, each a write of value
    std::string value;
  } cases[] = {
      {"too many frames", bounds.maxHeldFrames + 1, "v"},
      {"too many bytes", 3, big},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Client c = connect(), other = connect();
    send(c, login("anna", "anna-pw"));
    // Sends one frame fewer than the case needs: eight short writes just reach maxHeldFrames, and
    // two large ones come to a little over 3000 bytes. The next frame passes the bound, as the
    // ninth or with more than 4500 bytes.
    for (size_t i = 0; i + 1 < k.frames; ++i) send(c, {{"op", "set"}, {"path", "users/anna/nota"}, {"value", k.value}});
    EXPECT_FALSE(c.sink->closed) << "closed below the bound";
    send(c, {{"op", "set"}, {"path", "users/anna/nota"}, {"value", k.value}});
    // 1008 is the WebSocket close code for a policy violation.
    EXPECT_EQ(c.sink->closed, 1008);
    send(c, {{"op", "ping"}});  // after the close: ignored
    EXPECT_EQ(now(other, {{"op", "ping"}}), "ack");
    // The core has given this connection up but has not yet been told that it ended, which happens
    // at the end of the pass. The answer therefore finds a session already closed, and must
    // neither log it in nor run the writes it held.
    verifier_.answer("anna-pw");
    EXPECT_TRUE(c.sink->frames.empty()) << Json(c.sink->frames);
    EXPECT_EQ(deviceUser(c), "") << "a connection closed for its backlog is not logged in";
    EXPECT_TRUE(stored("users/anna/nota").is_null());
    core_.close(c.id);
  }
  EXPECT_NE(logged_.find("too many frames while its login is checked"), std::string::npos);
}

// Without the flag there are 2 threads, and 1 to 64 are accepted. The values just outside, a
// negative one and a word are refused with exit code 2 and a message that names the flag.
TEST(LoginThreadsSettingTest, IsReadAndBounded) {
  struct Case {
    std::vector<const char*> flags;
    int expected;  // 0: refused
  } cases[] = {
      {{}, 2},
      {{"--login-threads", "1"}, 1},
      {{"--login-threads", "64"}, 64},
      {{"--login-threads", "0"}, 0},
      {{"--login-threads", "65"}, 0},
      {{"--login-threads", "-1"}, 0},
      {{"--login-threads", "due"}, 0},
  };
  for (const auto& k : cases) {
    // The program name and a data directory come first, so the flag under test is the only thing
    // that can be refused.
    std::vector<const char*> argv = {"tarvola-db", "--data", "unused"};
    argv.insert(argv.end(), k.flags.begin(), k.flags.end());
    SCOPED_TRACE(k.flags.empty() ? "default" : k.flags.back());
    std::string message;
    int exitCode = 0;
    auto settings = parseSettings(static_cast<int>(argv.size()), argv.data(), &message, &exitCode);
    if (k.expected == 0) {
      EXPECT_FALSE(settings);
      EXPECT_EQ(exitCode, 2);
      EXPECT_NE(message.find("login-threads"), std::string::npos) << message;
    } else {
      ASSERT_TRUE(settings) << message;
      EXPECT_EQ(settings->loginThreads, k.expected);
    }
  }
}

}  // namespace
}  // namespace tarvola::server
