// Tests against a real tarvola-db process over loopback sockets.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "server/testing/server_process.h"
#include "server/testing/test_client.h"

namespace tarvola::server::testing {
namespace {

using Json = nlohmann::json;

// The whole reply, not the value: callers read "value" from an ack and "code" from a refusal.
Json get(TestClient& client, const std::string& path) { return client.request({{"op", "get"}, {"path", path}}); }

// The next event of a subscription, skipping nothing: events arrive in order.
std::optional<Json> nextEvent(TestClient& client) {
  // Acks and other replies are passed over; nullopt means that next() had no more frames to give.
  while (auto frame = client.next()) {
    std::string op = frame->value("op", "");
    if (op == "delta" || op == "value" || op == "children") return frame;
  }
  return std::nullopt;
}

// These tests are about storage, delivery and connections, not access: they run the service with
// rules that let any signed-in device read and write (the default access rules need accounts).
std::vector<std::string> openRules(const TempDir& dir, std::vector<std::string> more = {}) {
  const std::string path = dir.path() + "/open-rules.json";
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // the service opens it.
  std::ofstream(path) << R"({"version":1,"rules":{"":{"read":"auth.device != null","write":"auth.device != null"}}})";
  std::vector<std::string> args = {"--rules", path};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST(ServerProcessTest, KillNineLosesNoAcknowledgedWrite) {
  TempDir dir;
  const std::string data = dir.path() + "/data";
  std::string credential;
  {
    ServerProcess server(data, openRules(dir, {"--snapshot-records", "50"}));
    TestClient client(server.port());
    credential = client.helloAndSignIn();
    for (int i = 0; i < 120; ++i) {  // past the snapshot threshold, so a snapshot and a journal both count
      Json reply = client.request({{"op", "update"}, {"path", "stanza/anna"},
                                   {"values", {{"n", i}, {"pls/p" + std::to_string(i % 7) + "/cG", "9c"}}}});
      ASSERT_EQ(reply["op"], "ack") << reply.dump();
    }
    // The last write before the kill: no later write follows that could push it to disk, so its
    // own ack must be enough.
    ASSERT_EQ(client.request({{"op", "set"}, {"path", "users/anna/oL/t"}, {"value", 1700000000}})["op"], "ack");
    // No handler can run on this signal, so the restart finds just what was stored up to now.
    server.kill9();
  }
  ServerProcess server(data, openRules(dir));
  TestClient client(server.port());
  client.helloAndSignIn(credential);  // the device credential survived too
  Json room = get(client, "stanza/anna");
  // The loop ends with i at 119, and i % 7 makes p0 to p6, so n is 119 and pls has seven entries.
  EXPECT_EQ(room["value"]["n"], 119);
  EXPECT_EQ(room["value"]["pls"].size(), 7u);
  EXPECT_EQ(get(client, "users/anna/oL/t")["value"], 1700000000);
}

// A disk that takes no more. Here a file-size limit on the process (prlimit), which the service
// meets as a failed write of its journal, as it would a full disk: it stops with its exit code for
// a storage failure and says why, and a restart has every write it acknowledged.
TEST(ServerProcessTest, AFullDiskStopsTheServiceWithItsExitCodeAndLosesNoAcknowledgedWrite) {
  TempDir dir;
  const std::string data = dir.path() + "/data";
  std::vector<int> acknowledged;
  {
    // The prefix runs the service under the limit. A file of 65536 bytes holds at most 65 pads of
    // 1000 bytes, so the journal meets the limit well before the loop's 1000 writes.
    ServerProcess server(data, openRules(dir), {"/usr/bin/prlimit", "--fsize=65536", "--"});
    TestClient client(server.port());
    client.helloAndSignIn();
    const std::string pad(1000, 'x');
    for (int i = 0; i < 1000; ++i) {
      Json reply = client.request(
          {{"op", "set"}, {"path", "stanza/anna/k" + std::to_string(i)}, {"value", {{"n", i}, {"pad", pad}}}});
      // A write without an answer is left out of the list: it may or may not have reached the
      // journal, and the promise covers acknowledged writes alone.
      if (reply.is_null()) break;  // the service has gone
      ASSERT_EQ(reply["op"], "ack") << reply.dump();
      acknowledged.push_back(i);
    }
    ASSERT_FALSE(acknowledged.empty());
    ASSERT_LT(acknowledged.size(), 1000u) << "the limit was never reached";
    EXPECT_EQ(server.terminate(), 70);
  }
  std::ifstream in(data + ".stderr");
  std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The match stops at "journal." because the rest of the file name is not part of what is tested.
  EXPECT_NE(log.find("tarvola-db: storage failure, stopping: write " + data + "/journal."), std::string::npos) << log;
  // The system's text for EFBIG, which a file-size limit gives; a disk that is really full would
  // give ENOSPC and another text.
  EXPECT_NE(log.find("File too large"), std::string::npos) << log;

  // No limit this time: the restarted service must be able to write again, which the set at the
  // end checks.
  ServerProcess server(data, openRules(dir));
  TestClient client(server.port());
  client.helloAndSignIn();
  Json room = get(client, "stanza/anna")["value"];
  for (int i : acknowledged) EXPECT_EQ(room["k" + std::to_string(i)]["n"], i) << "acknowledged write lost: k" << i;
  ASSERT_EQ(client.request({{"op", "set"}, {"path", "stanza/anna/after"}, {"value", 1}})["op"], "ack");
}

TEST(ServerProcessTest, OnDisconnectRunsForAKilledOrSilentClient) {
  TempDir dir;
  ServerProcess server(dir.path() + "/data", openRules(dir, {"--idle-timeout-ms", "1000"}));
  TestClient watcher(server.port());
  watcher.helloAndSignIn();
  ASSERT_EQ(watcher.request({{"op", "listen"}, {"sub", 1}, {"path", "users"}})["op"], "ack");
  // Throws away what listen delivered at the start, so the next event read is one caused by a
  // disconnect.
  watcher.events().clear();

  {
    TestClient anna(server.port());
    anna.helloAndSignIn();
    anna.request({{"op", "onDisconnectSet"}, {"path", "users/anna/oL/t"}, {"value", 500}});
    anna.dropConnection();  // the process died: no close handshake
  }
  auto event = nextEvent(watcher);
  ASSERT_TRUE(event);
  // The users node held nothing, so the change is one entry at the relative path "" with the whole
  // new subtree. For bruno below, users exists already and the change is narrower: the path
  // "bruno" with what was added there.
  EXPECT_EQ((*event)["changes"], Json::parse(R"([["",{"anna":{"oL":{"t":500}}}]])"));

  // A client that stays connected but answers nothing (it never reads, so never pongs).
  TestClient bruno(server.port());
  bruno.helloAndSignIn();
  // After this ack nothing reads from bruno's socket, so the pings go unanswered and the idle
  // limit of 1000 ms ends the connection.
  ASSERT_EQ(bruno.request({{"op", "onDisconnectSet"}, {"path", "users/bruno/oL/t"}, {"value", 500}})["op"], "ack");
  event = nextEvent(watcher);  // the watcher reads, so it answers the pings and stays
  ASSERT_TRUE(event);
  EXPECT_EQ((*event)["changes"], Json::parse(R"([["bruno",{"oL":{"t":500}}]])"));
}

TEST(ServerProcessTest, ClientsOfOneRoomSeeIdenticalEventSequences) {
  TempDir dir;
  ServerProcess server(dir.path() + "/data", openRules(dir));
  // 5 clients with 30 writes each make 150 updates, and each client must see all 150, its own
  // included.
  constexpr int kClients = 5, kWritesEach = 30;
  std::vector<std::unique_ptr<TestClient>> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.push_back(std::make_unique<TestClient>(server.port()));
    clients.back()->helloAndSignIn();
    ASSERT_EQ(clients.back()->request({{"op", "listen"}, {"sub", 1}, {"path", "stanza/host"}})["op"], "ack");
    clients.back()->events().clear();
  }
  // Everybody writes at once, without waiting for acks: multi-path steps of the room record.
  for (int w = 0; w < kWritesEach; ++w) {
    for (int i = 0; i < kClients; ++i) {
      std::string me = "p" + std::to_string(i);
      // The id carries the round as 1000 + w, which the ack check below turns back into w. All
      // clients write dM of the same record, so a different order would show in the events.
      clients[i]->send({{"op", "update"}, {"id", 1000 + w}, {"path", "stanza/host"},
                        {"values", {{"stato", "stPt"}, {"dM", me}, {"pls/" + me + "/cG", std::to_string(w)}}}});
    }
  }
  std::vector<std::vector<Json>> seen(kClients);
  for (int i = 0; i < kClients; ++i) {
    std::map<int, int> lastOfMine;
    while (static_cast<int>(seen[i].size()) < kClients * kWritesEach) {
      auto frame = clients[i]->next();
      ASSERT_TRUE(frame) << "client " << i << " after " << seen[i].size() << " events";
      if ((*frame)["op"] == "delta") {
        // Only rev and changes are kept, the parts that must be equal for everyone. A list that
        // starts with a number becomes a JSON array, so [0] below is the revision.
        seen[i].push_back({(*frame)["rev"], (*frame)["changes"]});
      } else if ((*frame)["op"] == "ack") {
        int w = (*frame)["id"].get<int>() - 1000;
        // lastOfMine[0] starts at 0, so the first ack, w = 0, is checked as 0 > -1; after w = 4,
        // an ack for 3 would fail as 3 > 3.
        EXPECT_GT(w, lastOfMine[0] - 1);  // acks come back in the order sent
        lastOfMine[0] = w;
      }
    }
  }
  for (int i = 1; i < kClients; ++i) EXPECT_EQ(seen[i], seen[0]) << "client " << i;
  // One event per update: the revisions follow each other with no gap and no repeat.
  for (size_t i = 1; i < seen[0].size(); ++i) EXPECT_EQ(seen[0][i][0], seen[0][i - 1][0].get<int>() + 1);
}

TEST(ServerProcessTest, ReconnectingClientResumesAndSendsItsQueuedWritesInOrder) {
  TempDir dir;
  ServerProcess server(dir.path() + "/data", openRules(dir));
  TestClient first(server.port());
  // hello and signIn are sent by hand because the test needs the session token from the first
  // reply, to resume with it.
  Json hello = first.request({{"op", "hello"}, {"v", 1}});
  std::string credential = first.request({{"op", "signIn"}})["credential"];
  first.request({{"op", "onDisconnectSet"}, {"path", "users/anna/oL/t"}, {"value", 500}});
  first.dropConnection();

  TestClient second(server.port());
  // Resuming names the old session, whose on-disconnect write may still be due. Were the 500
  // committed after the queued writes, the read at the end would find 500 and not 1700000003.
  ASSERT_EQ(second.request({{"op", "hello"}, {"v", 1}, {"resume", hello["session"]}})["op"], "ack");
  ASSERT_EQ(second.request({{"op", "signIn"}, {"credential", credential}})["op"], "ack");
  // The writes queued while offline, sent back to back; the old connection's 500 came first.
  for (int t : {1700000001, 1700000002, 1700000003}) {
    second.send({{"op", "set"}, {"id", t}, {"path", "users/anna/oL/t"}, {"value", t}});
  }
  // Frames of one connection are handled in order, so this read comes after the three sets without
  // waiting for their acks.
  EXPECT_EQ(get(second, "users/anna/oL/t")["value"], 1700000003);
}

TEST(ServerProcessTest, AccessRulesFileIsEnforced) {
  TempDir dir;
  std::string rulesPath = dir.path() + "/rules.json";
  // The root rule asks for a signed-in device, tempo can be read without one, and man takes writes
  // from the operator alone.
  std::ofstream(rulesPath) << R"({"version":1,"rules":{
      "": {"read": "auth.device != null", "write": "auth.device != null"},
      "tempo": {"read": true},
      "man": {"write": "auth.operator"}}})";
  ServerProcess server(dir.path() + "/data", {"--rules", rulesPath});
  TestClient anonymous(server.port());
  anonymous.request({{"op", "hello"}, {"v", 1}});
  EXPECT_EQ(get(anonymous, "tempo")["op"], "ack");
  EXPECT_EQ(get(anonymous, "stanza")["code"], "permission_denied");
  TestClient device(server.port());
  device.helloAndSignIn();
  // The root rule would let this device write; the refusal shows that the rule at man takes its
  // place there and below.
  EXPECT_EQ(device.request({{"op", "set"}, {"path", "man/v"}, {"value", "s"}})["code"], "permission_denied");
  EXPECT_EQ(device.request({{"op", "set"}, {"path", "stanza/a/stato"}, {"value", "s"}})["op"], "ack");

  // A broken rules file stops the start with a reason.
  std::ofstream(rulesPath) << R"({"version":1,"rules":{"x":{"read":"auth.nobody"}}})";
  // A directory of its own, because the first service still holds the other one and a refusal for
  // that reason would hide the one under test.
  EXPECT_THROW(ServerProcess(dir.path() + "/data2", {"--rules", rulesPath}), std::runtime_error);
}

TEST(ServerProcessTest, DefaultAccessRulesWorkWithAccountsAndTheOperatorCredential) {
  TempDir dir;
  const std::string keyPath = dir.path() + "/operator.key";
  const std::string key = "chiave-operatore-di-prova";
  // The file ends in a newline that the credential sent below lacks, so the service has to leave
  // the line end out of the comparison.
  std::ofstream(keyPath) << key << "\n";
  {
    ServerProcess server(dir.path() + "/data", {"--operator-key-file", keyPath});
    TestClient device(server.port());
    device.helloAndSignIn();
    // Signed in but with no account yet: a device alone does not own users/anna.
    EXPECT_EQ(device.request({{"op", "set"}, {"path", "users/anna/mnt"}, {"value", 1}})["code"], "permission_denied");
    // Registration also binds this device to anna, which is why a set on the same path passes
    // afterwards.
    Json created = device.request({{"op", "create"}, {"path", "users/anna"}, {"value", {{"password", "anna-pw"}, {"mnt", 1}}}});
    EXPECT_EQ(created["user"], "anna");
    EXPECT_EQ(device.request({{"op", "set"}, {"path", "users/anna/mnt"}, {"value", 2}})["op"], "ack");

    TestClient other(server.port());
    other.helloAndSignIn();
    EXPECT_EQ(other.request({{"op", "login"}, {"user", "anna"}, {"password", "nope"}})["code"], "wrong_password");
    EXPECT_EQ(other.request({{"op", "login"}, {"user", "bruno"}, {"password", "x"}})["code"], "user_not_found");
    EXPECT_EQ(other.request({{"op", "login"}, {"user", "anna"}, {"password", "anna-pw"}})["user"], "anna");
    // The comparison is with the exact value: the password given at creation is not part of what a
    // read returns.
    EXPECT_EQ(get(other, "users/anna")["value"], Json({{"mnt", 2}}));
    EXPECT_EQ(other.request({{"op", "operator"}, {"credential", "nope"}})["code"], "auth_failed");
    // The failed attempt above has given no rights; the same write passes once the credential is
    // accepted.
    EXPECT_EQ(other.request({{"op", "set"}, {"path", "man"}, {"value", true}})["code"], "permission_denied");
    EXPECT_EQ(other.request({{"op", "operator"}, {"credential", key}})["operator"], true);
    EXPECT_EQ(other.request({{"op", "set"}, {"path", "man"}, {"value", true}})["op"], "ack");
    EXPECT_EQ(get(other, "users/anna/password")["code"], "permission_denied");
    // Ends the process before its log is read, so lines written at shutdown are searched too.
    server.terminate();
    std::ifstream log(server.stderrPath());
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find(key), std::string::npos);
    EXPECT_EQ(text.find("anna-pw"), std::string::npos);
  }
  // With no credential set, operator access is off.
  ServerProcess server(dir.path() + "/data");
  TestClient device(server.port());
  device.helloAndSignIn();
  // The data and the key are the same as before, so it is the option that turns operator access
  // on.
  EXPECT_EQ(device.request({{"op", "operator"}, {"credential", key}})["code"], "operator_disabled");
  // An unreadable credential file stops the start.
  EXPECT_THROW(ServerProcess(dir.path() + "/data2", {"--operator-key-file", dir.path() + "/missing.key"}),
               std::runtime_error);
}

TEST(ServerProcessTest, DebugLogSaysWhyEachConnectionEnded) {
  TempDir dir;
  // Each call names its own data directory, so the run at debug level and the one at the default
  // level do not share a log.
  auto endsLogged = [&](const std::string& data, const std::vector<std::string>& level) {
    ServerProcess server(dir.path() + "/" + data, openRules(dir, level));
    {
      TestClient early(server.port());  // the service closes it: no hello first
      EXPECT_EQ(early.request({{"op", "get"}, {"path", "a"}})["code"], "hello_required");
      EXPECT_FALSE(early.next());
    }
    TestClient dropped(server.port());
    dropped.helloAndSignIn();
    dropped.dropConnection();
    // Until the service has seen the dropped connection end (each poll is one round trip).
    for (int i = 0; i < 1000 && Json::parse(httpGet(server.port(), "/health").second)["connections"] != 0; ++i) {
    }
    EXPECT_EQ(server.terminate(), 0);
    std::ifstream log(server.stderrPath());
    return std::string((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  };
  const std::string debug = endsLogged("debug", {"--log-level", "debug"});
  EXPECT_NE(debug.find("ended: closed by the service (1008 hello required)"), std::string::npos) << debug;
  EXPECT_NE(debug.find("ended: read failed: "), std::string::npos) << debug;
  const std::string info = endsLogged("info", {});
  EXPECT_EQ(info.find("ended:"), std::string::npos) << info;
}

TEST(ServerProcessTest, BadTextAndBadFirstFramesAreClosedAsThePageSays) {
  TempDir dir;
  ServerProcess server(dir.path() + "/data", openRules(dir));
  TestClient watcher(server.port());
  watcher.helloAndSignIn();
  {
    // Not UTF-8: the WebSocket layer fails the connection (1007), with no error frame.
    TestClient bad(server.port());
    bad.helloAndSignIn();
    // The byte 0xff occurs nowhere in valid UTF-8. The path is the one the watcher reads at the
    // end.
    bad.sendText("{\"op\":\"set\",\"id\":5,\"path\":\"a\",\"value\":\"\xff\"}");
    EXPECT_FALSE(bad.next());
    EXPECT_EQ(bad.closeCode(), 1007);
  }
  {
    // A first frame that is not JSON: hello_required, then 1008.
    TestClient early(server.port());
    early.sendText("not json");
    auto reply = early.next();
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)["code"], "hello_required");
    EXPECT_TRUE((*reply)["id"].is_null());
    EXPECT_FALSE(early.next());
    EXPECT_EQ(early.closeCode(), 1008);
  }
  EXPECT_EQ(watcher.request({{"op", "get"}, {"path", "a"}})["value"], nullptr);  // nothing written, still served
}

TEST(ServerProcessTest, HttpSideAnswersTimeTestFilesAndHealth) {
  TempDir dir;
  // The default rules are in force and no client signs in: the HTTP paths ask for no device.
  ServerProcess server(dir.path() + "/data", {"--speed-file-sizes", "1000,65536"});
  auto [status, body] = httpGet(server.port(), "/tempo.php");
  EXPECT_EQ(status, 200u);
  int64_t now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  EXPECT_NEAR(std::stoll(body), now, 5);
  // Files are numbered from 1 in the order of the sizes given, and the query string plays no part
  // in the match.
  EXPECT_EQ(httpGet(server.port(), "/speed/1.bin?12345.67").second.size(), 1000u);
  EXPECT_EQ(httpGet(server.port(), "/speed/2.bin").second.size(), 65536u);
  EXPECT_EQ(httpGet(server.port(), "/speed/3.bin").first, 404u);
  EXPECT_EQ(httpGet(server.port(), "/speed/../main.cc").first, 404u);
  auto health = httpGet(server.port(), "/health");
  EXPECT_EQ(health.first, 200u);
  EXPECT_EQ(Json::parse(health.second)["status"], "ok");
}

TEST(ServerProcessTest, OversizedFramesAndFloodsHurtOnlyTheSender) {
  TempDir dir;
  ServerProcess server(dir.path() + "/data",
                       openRules(dir, {"--max-frame-bytes", "4096", "--frames-per-second", "2000", "--burst", "50"}));
  TestClient bystander(server.port());
  bystander.helloAndSignIn();

  TestClient big(server.port());
  big.helloAndSignIn();
  big.send({{"op", "set"}, {"id", 9}, {"path", "x"}, {"value", std::string(10000, 'a')}});
  while (big.next()) {
  }
  EXPECT_EQ(big.closeCode(), 1009);

  // A flood: slowed down, never dropped; the bystander is answered meanwhile.
  TestClient flooder(server.port());
  flooder.helloAndSignIn();
  constexpr int kFlood = 600;
  // 600 frames are far over the burst of 50; at 2000 a second the other 550 take about 275 ms, and
  // the bystander's ping has to be answered meanwhile.
  for (int i = 0; i < kFlood; ++i) flooder.send({{"op", "set"}, {"id", 10 + i}, {"path", "flood/n"}, {"value", i}});
  EXPECT_EQ(bystander.request({{"op", "ping"}})["op"], "ack");
  int acks = 0;
  while (acks < kFlood) {
    auto frame = flooder.next();
    ASSERT_TRUE(frame) << "after " << acks << " acks";
    if ((*frame)["op"] == "ack") ++acks;
  }
  // The sets of one connection keep their order, so the last one, 599, is what remains.
  EXPECT_EQ(get(bystander, "flood/n")["value"], kFlood - 1);

  // Garbage: error frames, then a close for abuse; the service goes on.
  TestClient garbage(server.port());
  garbage.helloAndSignIn();
  // No well-formed frame comes between, so the run of malformed frames is not broken and reaches
  // the limit.
  for (int i = 0; i < 150; ++i) garbage.sendText("{nope");
  while (garbage.next()) {
  }
  EXPECT_EQ(garbage.closeCode(), 1008);
  EXPECT_EQ(bystander.request({{"op", "ping"}})["op"], "ack");
}

TEST(ServerProcessTest, SigtermRunsOnDisconnectWritesAndExitsCleanly) {
  TempDir dir;
  const std::string data = dir.path() + "/data";
  {
    ServerProcess server(data, openRules(dir));
    TestClient client(server.port());
    client.helloAndSignIn();
    client.request({{"op", "onDisconnectSet"}, {"path", "users/anna/oL/t"}, {"value", 500}});
    EXPECT_EQ(server.terminate(), 0);
    // Reads through whatever was sent before the close, since the close code is known only after
    // it.
    while (client.next()) {
    }
    EXPECT_EQ(client.closeCode(), 1001);
  }
  ServerProcess server(data, openRules(dir));
  TestClient client(server.port());
  client.helloAndSignIn();
  // The 500 was written by the process as it ended, so it had to be stored before the exit.
  EXPECT_EQ(get(client, "users/anna/oL/t")["value"], 500);
}

}  // namespace
}  // namespace tarvola::server::testing
