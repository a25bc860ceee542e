// Remote client tests beyond the contract suite: reconnection with queued writes, many clients on
// one record, refused writes, malformed frames, the device credential, offline reads.
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/remote_database_transport.h"
#include "tests/remote_database_harness.h"

namespace tarvola {
namespace {

using ::testing::ElementsAre;

// Collects the JSON of each snapshot a subscription delivers, in order of arrival. Copies and
// handlers share one vector, so a handler can still be called after the Values object has gone out
// of scope.
struct Values {
  std::shared_ptr<std::vector<Json>> seen = std::make_shared<std::vector<Json>>();
  Database::ValueHandler handler() const {
    return [seen = seen](const Snapshot& s) { seen->push_back(s.toJson()); };
  }
  const std::vector<Json>& operator*() const { return *seen; }
  const Json& last() const { return seen->back(); }
};

struct ServiceKind {
  std::string name;
  std::function<std::unique_ptr<RemoteService>()> make;
};

std::vector<ServiceKind> serviceKinds() {
  std::vector<ServiceKind> kinds;
#ifdef TARVOLA_DB_BINARY
  kinds.push_back({"Service", [] { return std::make_unique<ProcessRemoteService>(TARVOLA_DB_BINARY); }});
#endif
  kinds.push_back({"FakeService", [] { return std::make_unique<FakeRemoteService>(); }});
  return kinds;
}

// Scenarios that hold for every service.
class RemoteScenarioTest : public ::testing::TestWithParam<ServiceKind> {
 protected:
  void SetUp() override { h_ = std::make_unique<RemoteDatabaseHarness>(GetParam().make()); }
  RemoteDatabaseHarness& h() { return *h_; }
  // The harness makes clients up to index i on first use, so db(1) as the first call also connects
  // client 0.
  RemoteDatabase& db(int i) { return h_->remote(i); }
  std::unique_ptr<RemoteDatabaseHarness> h_;
};

TEST_P(RemoteScenarioTest, QueuedWritesGoOutInOrderOnReconnection) {
  Values watcher;
  db(1).subscribe("rooms/anna", watcher.handler());
  db(0).set("rooms/anna/state", "lobby");
  h().settle();
  h().drop(0);
  auto created = std::make_shared<std::vector<bool>>();
  for (int i = 1; i <= 5; ++i) db(0).set("rooms/anna/trick", i);
  db(0).update("rooms/anna", {{"state", "play"}, {"turn", "bruno"}});
  db(0).create("rooms/anna/host", "anna", [created](bool ok) { created->push_back(ok); });
  db(0).remove("rooms/anna/turn");
  // settle() skips dropped clients, so client 0's waiting requests don't hold it up, and the check
  // below sees whether anything new reached client 1.
  h().settle();
  EXPECT_EQ(watcher.last(), Json({{"state", "lobby"}})) << "nothing left while offline";
  EXPECT_TRUE(created->empty()) << "create waits for the service's decision";
  h().restore(0);
  h().settle();
  EXPECT_THAT(*created, ElementsAre(true));
  // The update sets turn to bruno and the later remove deletes it, trick ends at the last of 1 to
  // 5, and host comes from the create, whose path was empty.
  const Json expected = {{"host", "anna"}, {"state", "play"}, {"trick", 5}};
  EXPECT_EQ(watcher.last(), expected);
  int64_t trick = 0;
  for (const Json& v : *watcher) {
    if (!v.is_object() || !v.contains("trick")) continue;
    // Equal values pass because a snapshot caused by another field repeats the trick: 3, 4, 5, 5
    // is fine, 5 followed by 4 fails.
    EXPECT_GE(v["trick"].get<int64_t>(), trick) << "writes applied out of order";
    trick = v["trick"].get<int64_t>();
  }
  // The queue survives more than one loss.
  h().drop(0);
  db(0).set("rooms/anna/trick", 6);
  // The connection is cut again right after it is restored, with no settle() between, so write 6
  // may still be unsent or unanswered and has to survive until the second restore.
  h().restore(0);
  h().drop(0);
  h().restore(0);
  h().settle();
  EXPECT_EQ(watcher.last()["trick"], 6);
}

// Clients 0 to 3 write and subscribe, clients 4 to 7 only subscribe. The writers race, so the
// order of events isn't known beforehand, only that the pure watchers must agree on it.
TEST_P(RemoteScenarioTest, ManyClientsOnOneRoomRecordSeeIdenticalEventSequences) {
  constexpr int kWriters = 4, kWatchers = 4, kRounds = 10;
  std::vector<Values> seen(kWriters + kWatchers);
  for (int i = 0; i < kWriters + kWatchers; ++i) db(i).subscribe("rooms/carla", seen[i].handler());
  h().settle();
  for (int round = 0; round < kRounds; ++round) {
    for (int w = 0; w < kWriters; ++w) {
      const std::string player = "p" + std::to_string(w);
      // Each update changes two paths at once, and card takes a new number every round, so no
      // update leaves the record unchanged and each must give exactly one event.
      db(w).update("rooms/carla", {{"pls/" + player + "/card", round}, {"last", player}});
    }
    h().pumpUntil([] { return true; });  // lets some frames through between rounds
  }
  h().settle();
  for (int i = kWriters + 1; i < kWriters + kWatchers; ++i) {
    EXPECT_EQ(*seen[i], *seen[kWriters]) << "watcher " << i << " saw another sequence";
  }
  // One initial value plus 4 writers times 10 rounds makes 41 snapshots.
  EXPECT_EQ(seen[kWriters].seen->size(), 1u + kWriters * kRounds) << "one event per update";
  // Writers also see their own writes before the service has answered, so their sequences may
  // differ and only the final value is compared.
  for (int i = 0; i < kWriters; ++i) EXPECT_EQ(seen[i].last(), seen[kWriters].last()) << "writer " << i;
}

// Reads made offline split in two: a path under a live subscription is answered from what the
// client holds, any other waits for the connection.
TEST_P(RemoteScenarioTest, OfflineReadsComeFromTheCacheOrWaitForTheService) {
  Values room;
  db(0).subscribe("rooms/dario", room.handler());
  db(1).set("rooms/dario", {{"state", "lobby"}, {"pls", {{"dario", {{"cG", "9c"}}}}}});
  db(1).set("users/dario/v", 7);
  h().settle();
  h().drop(0);
  // Queued and not sent, yet the read of state below must give deal and not the lobby stored
  // before the drop.
  db(0).set("rooms/dario/state", "deal");
  auto got = std::make_shared<std::vector<Json>>();
  db(0).get("rooms/dario/pls/dario/cG", [got](const Snapshot& s) { got->push_back(s.toJson()); });
  db(0).get("rooms/dario/state", [got](const Snapshot& s) { got->push_back(s.toJson()); });
  db(0).get("users/dario/v", [got](const Snapshot& s) { got->push_back(s.toJson()); });
  h().settle();
  EXPECT_THAT(*got, ElementsAre(Json("9c"), Json("deal"))) << "covered reads at once, uncovered later";
  h().restore(0);
  h().settle();
  EXPECT_THAT(*got, ElementsAre(Json("9c"), Json("deal"), Json(7)));
}

INSTANTIATE_TEST_SUITE_P(Remote, RemoteScenarioTest, ::testing::ValuesIn(serviceKinds()),
                         [](const auto& info) { return info.param.name; });

#ifdef TARVOLA_DB_BINARY
// The client's side of the accounts against tarvola-db with its built-in access rules: what user() says
// after each call, the outcomes, and that the device keeps (or loses) the login across a loss of
// the connection as the service decides.
class RemoteAccountTest : public ::testing::Test {
 protected:
  RemoteAccountTest()
      : h_(std::make_unique<ProcessRemoteService>(TARVOLA_DB_BINARY, ServiceRules::BuiltIn)) {}

  // Makes the asynchronous login a blocking call by pumping all loops until the callback has run.
  // Without an answer in time the test is marked failed and the caller gets Unavailable.
  Database::LoginResult logIn(int i, const std::string& user, const std::string& password) {
    std::optional<Database::LoginResult> result;
    h_.remote(i).logIn(user, password, [&](Database::LoginResult r) { result = r; });
    EXPECT_TRUE(h_.pumpUntil([&] { return result.has_value(); })) << "no answer to the login";
    return result.value_or(Database::LoginResult::Unavailable);
  }
  // Blocks like logIn(). A missing answer counts as false but also records a failure, so a test
  // that expects false can't pass by a timeout.
  bool create(int i, const std::string& path, const Json& value) {
    std::optional<bool> created;
    h_.remote(i).create(path, value, [&](bool ok) { created = ok; });
    EXPECT_TRUE(h_.pumpUntil([&] { return created.has_value(); }));
    return created.value_or(false);
  }
  // What client 1 (signed in, no user: users/ is readable by every device) reads at path.
  Json read(const std::string& path) {
    std::optional<Json> value;
    h_.remote(1).get(path, [&](const Snapshot& s) { value = s.toJson(); });
    EXPECT_TRUE(h_.pumpUntil([&] { return value.has_value(); }));
    return value.value_or(Json());
  }

  RemoteDatabaseHarness h_;
};

TEST_F(RemoteAccountTest, RegistrationLoginAndLogoutSetTheUser) {
  // The reference stays valid when client 1 is added later, because the harness keeps each client
  // behind a unique_ptr and only the pointers move.
  RemoteDatabase& anna = h_.remote(0);
  EXPECT_EQ(anna.user(), "");
  ASSERT_TRUE(create(0, "users/anna", {{"password", "in chiaro"}, {"mnt", 100}}));
  EXPECT_EQ(anna.user(), "anna") << "a registration binds the connection";
  EXPECT_FALSE(create(1, "users/anna", {{"password", "altra"}, {"mnt", 1}}));
  EXPECT_EQ(h_.remote(1).user(), "");

  anna.logOut();
  EXPECT_EQ(anna.user(), "") << "at once, before the service answers";
  struct Case {
    const char* user;
    const char* password;
    Database::LoginResult result;
    const char* userAfter;
  } cases[] = {
      {"anna", "In chiaro", Database::LoginResult::WrongPassword, ""},
      {"nessuno", "in chiaro", Database::LoginResult::NoSuchUser, ""},
      {"an/na", "in chiaro", Database::LoginResult::Unavailable, ""},  // not one key: not checked
      {"anna", "in chiaro", Database::LoginResult::Accepted, "anna"},
      {"anna", "sbagliata", Database::LoginResult::WrongPassword, "anna"},  // a failure keeps it
  };
  // The rows run in order and each starts with the user the one before it left: the last row
  // expects anna only because the fourth logged her in.
  for (const Case& c : cases) {
    EXPECT_EQ(logIn(0, c.user, c.password), c.result) << c.user << "/" << c.password;
    EXPECT_EQ(anna.user(), c.userAfter) << c.user << "/" << c.password;
  }
  anna.set("users/anna/mnt", 120);
  h_.settle();
  EXPECT_EQ(read("users/anna/mnt"), 120);

  // A logout issued while the login is on its way wins: it went to the service after the login.
  std::optional<Database::LoginResult> late;
  anna.logIn("anna", "in chiaro", [&](Database::LoginResult r) { late = r; });
  anna.logOut();
  ASSERT_TRUE(h_.pumpUntil([&] { return late.has_value(); }));
  h_.settle();
  EXPECT_EQ(*late, Database::LoginResult::Accepted);
  EXPECT_EQ(anna.user(), "");
  // A write with no user bound must be refused, which shows that the logout took effect at the
  // service too: mnt stays 120.
  anna.set("users/anna/mnt", 130);
  h_.settle();
  EXPECT_EQ(read("users/anna/mnt"), 120);
}

TEST_F(RemoteAccountTest, TheLoginOutlivesAReconnectionAndALogoutMadeOfflineReachesTheService) {
  RemoteDatabase& anna = h_.remote(0);
  ASSERT_TRUE(create(0, "users/anna", {{"password", "pw"}, {"mnt", 100}}));
  h_.drop(0);
  // Unlike a write, a login isn't queued while offline. It fails, and the failure must not undo
  // the login made before.
  EXPECT_EQ(logIn(0, "anna", "pw"), Database::LoginResult::Unavailable) << "no check offline";
  h_.restore(0);
  h_.settle();
  EXPECT_EQ(anna.user(), "anna") << "the device's sign-in brings the login back";
  anna.set("users/anna/mnt", 101);
  h_.settle();
  EXPECT_EQ(read("users/anna/mnt"), 101);

  h_.drop(0);
  anna.logOut();
  anna.set("users/anna/mnt", 102);  // queued after the logout: refused by the service
  h_.restore(0);
  h_.settle();
  EXPECT_EQ(anna.user(), "");
  EXPECT_EQ(read("users/anna/mnt"), 101);
  // A second reconnection signs the device in again. If the service still had it bound, anna would
  // come back here as she did after the first drop.
  h_.drop(0);
  h_.restore(0);
  h_.settle();
  EXPECT_EQ(anna.user(), "") << "the device was unbound at the service";
}
#endif

// Behaviour that needs the fake service's controls (refusals, raw frames).
class RemoteFakeTest : public ::testing::Test {
 protected:
  // The pointer to the fake is taken before the service is moved away. Moving the unique_ptr
  // doesn't move the object, so fake_ stays valid as long as the harness lives.
  RemoteFakeTest() {
    auto service = std::make_unique<FakeRemoteService>();
    fake_ = &service->fake();
    h_ = std::make_unique<RemoteDatabaseHarness>(std::move(service));
  }
  RemoteDatabase& db(int i) { return h_->remote(i); }
  FakeService* fake_;
  std::unique_ptr<RemoteDatabaseHarness> h_;
};

// The fake refuses every write whose path begins with denied, which is how these tests get a
// permission_denied without access rules.
TEST_F(RemoteFakeTest, RefusedWriteIsRevertedInOwnSubscriptions) {
  Values mine;
  auto lines = std::make_shared<std::vector<std::string>>();
  db(0).setConsoleSink([lines](std::string_view line) { lines->emplace_back(line); });
  db(0).subscribe("denied/x", mine.handler());
  h_->settle();
  db(0).set("denied/x", 5);
  h_->settle();
  EXPECT_THAT(*mine, ElementsAre(Json(nullptr), Json(5), Json(nullptr))) << "shown at once, then reverted";
  ASSERT_EQ(lines->size(), 1u);
  EXPECT_THAT(lines->front(), ::testing::HasSubstr("permission_denied"));
}

// Unlike set(), updateIf() must not show its values before the service has decided, so a refusal
// leaves no trace in the subscription: the initial null is the only snapshot.
TEST_F(RemoteFakeTest, RefusedUpdateIfAnswersNotAppliedAndTellsNothing) {
  Values mine;
  auto lines = std::make_shared<std::vector<std::string>>();
  db(0).setConsoleSink([lines](std::string_view line) { lines->emplace_back(line); });
  db(0).subscribe("denied", mine.handler());
  h_->settle();
  auto outcomes = std::make_shared<std::vector<std::pair<bool, PathValues>>>();
  auto keep = [outcomes](bool applied, const PathValues& found) { outcomes->emplace_back(applied, found); };
  db(0).updateIf("denied", {{"x", 1}}, {{"x", 1}}, keep);
  db(0).updateIf("denied", {}, {{"y", 1}}, keep);
  h_->settle();
  ASSERT_EQ(outcomes->size(), 2u);
  for (const auto& [applied, found] : *outcomes) {
    EXPECT_FALSE(applied);
    EXPECT_THAT(found, ::testing::IsEmpty());
  }
  EXPECT_THAT(*mine, ElementsAre(Json(nullptr))) << "never shown";
  ASSERT_EQ(lines->size(), 2u);
  for (const auto& line : *lines) EXPECT_THAT(line, ::testing::HasSubstr("updateIf refused: permission_denied"));
  EXPECT_EQ(fake_->dump("denied"), "null");
}

TEST_F(RemoteFakeTest, MalformedFramesFromTheServiceAreIgnored) {
  Values value;
  auto children = std::make_shared<std::vector<std::string>>();
  auto lines = std::make_shared<std::vector<std::string>>();
  db(0).setConsoleSink([lines](std::string_view line) { lines->emplace_back(line); });
  SubscriptionId sub = db(0).subscribe("room", value.handler());
  SubscriptionId query = db(0).subscribeChildAdded("ranking", ChildQuery{"v", 3},
                                                   [children](const Snapshot& c) { children->push_back(c.key()); });
  db(0).set("room/a", 1);
  h_->settle();
  // The real ids are put into the frames so that they name the client's live subscriptions and
  // aren't dropped merely for naming an unknown one.
  const std::string s = std::to_string(sub.value), q = std::to_string(query.value);
  // Several frames would change the cache if they were let in: the delta with b before a would set
  // a to 2, which the final check for a as 1 would catch, and the delta with a and a/b has one
  // path inside the other.
  const std::vector<std::string> frames = {
      "not json",
      "[1,2]",
      R"({"op":5})",
      R"({"op":"ack","id":"seven"})",
      R"({"op":"error","id":999999,"code":"x"})",
      R"({"op":"value","sub":)" + s + "}",
      R"({"op":"value","sub":"one","value":1})",
      R"({"op":"value","sub":)" + s + R"(,"value":{"a.b":1}})",
      R"({"op":"delta","sub":)" + s + R"(,"changes":"x"})",
      R"({"op":"delta","sub":)" + s + R"(,"changes":[["a$",1]]})",
      R"({"op":"delta","sub":)" + s + R"(,"changes":[["b",1],["a",2]]})",
      R"({"op":"delta","sub":)" + s + R"(,"changes":[["a",1],["a/b",2]]})",
      R"({"op":"delta","sub":)" + s + R"(,"changes":[[1]]})",
      R"({"op":"children","sub":)" + q + R"(,"added":[1]})",
      R"({"op":"children","sub":)" + q + R"(,"added":"x"})",
      R"({"op":"delta","sub":424242,"changes":[]})",
      R"({"op":"mystery"})",
  };
  // The frames are queued before the write to room/b is sent, so by the time b arrives the client
  // has gone through all of them.
  for (const auto& frame : frames) fake_->broadcastRaw(frame);
  db(0).set("room/b", 2);
  h_->settle();
  EXPECT_EQ(value.last(), Json({{"a", 1}, {"b", 2}})) << "the cache is intact and the client works";
  EXPECT_TRUE(children->empty());
  EXPECT_GE(lines->size(), 10u) << "each malformed frame is logged";
}

// Works with its own loop and connects straight to the fake, so each RemoteDatabase can be
// destroyed and made again, as when a program restarts, with only the credential file carried
// over.
TEST_F(RemoteFakeTest, DeviceCredentialIsKeptInAnOwnerOnlyFileAndReused) {
  const std::string dir = makeTempDir("tarvola-cred-test");
  ManualClock clock;
  EventLoop loop(clock);
  RemoteDatabaseOptions options;
  options.url = fake_->url();
  options.credentialFile = dir + "/device.cred";
  auto signIn = [&](RemoteDatabase& db) {
    bool done = false, ok = false;
    db.signInAnonymously([&](bool result) { done = true, ok = result; });
    EXPECT_TRUE(loop.runUntil([&] { return done; }, RemoteDatabaseHarness::kDeadline));
    return ok;
  };
  std::string first;
  {
    RemoteDatabase db(loop, options);
    ASSERT_TRUE(signIn(db));
    first = db.deviceId();
  }
  struct stat st {};
  ASSERT_EQ(::stat(options.credentialFile.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  {
    RemoteDatabase db(loop, options);
    ASSERT_TRUE(signIn(db));
    EXPECT_EQ(db.deviceId(), first) << "the stored credential signs the same device in";
  }
  // The temporary stream is closed at the end of the statement, so the new text is in the file
  // before the next client reads it. The fake knows no such credential and answers auth_failed.
  std::ofstream(options.credentialFile) << "unknown:credential\n";
  {
    RemoteDatabase db(loop, options);
    ASSERT_TRUE(signIn(db));
    EXPECT_NE(db.deviceId(), first) << "an unknown credential gives way to a new device";
    EXPECT_NE(db.deviceId(), "");
  }
  loop.runReady();
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

// With nobody listening, signInAnonymously() must answer false and not wait for a connection, and
// by then the network handler must have reported false exactly once.
TEST(RemoteDatabaseUnreachableTest, ReportsNotReachableAndFailsSignIn) {
  ManualClock clock;
  EventLoop loop(clock);
  RemoteDatabaseOptions options;
  {
    FakeService gone;  // a port that was free a moment ago and is closed now
    options.url = gone.url();
  }
  options.backoffMinMs = 10;
  RemoteDatabase db(loop, options);
  auto states = std::make_shared<std::vector<bool>>();
  db.setNetworkStateHandler([states](bool up) { states->push_back(up); });
  std::optional<bool> signedIn;
  db.signInAnonymously([&](bool ok) { signedIn = ok; });
  ASSERT_TRUE(loop.runUntil([&] { return signedIn.has_value(); }, RemoteDatabaseHarness::kDeadline));
  EXPECT_FALSE(*signedIn);
  EXPECT_THAT(*states, ElementsAre(false));
  EXPECT_FALSE(db.isConnected());
}

}  // namespace
}  // namespace tarvola
