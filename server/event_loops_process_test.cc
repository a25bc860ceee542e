// A tarvola-db on several event loops, over loopback sockets: connections land on the loops in
// turn, so a handful of clients covers every loop, and the protocol's guarantees must hold across
// them as they do on one (docs/protocol.md section 2).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

#include "server/testing/server_process.h"
#include "server/testing/test_client.h"

namespace tarvola::server::testing {
namespace {

using Json = nlohmann::json;

constexpr int kLoops = 4;
constexpr int kRooms = 4;
const std::string kLoopsFlag = std::to_string(kLoops);

std::vector<std::string> openRules(const TempDir& dir) {
  const std::string path = dir.path() + "/open-rules.json";
  std::ofstream(path) << R"({"version":1,"rules":{"":{"read":"auth.device != null","write":"auth.device != null"}}})";
  return {"--rules", path, "--loops", kLoopsFlag};
}

std::string room(int r) { return "r" + std::to_string(r); }

// Applies one delta's changes ([relative path, value] pairs; null removes) to a listener's copy.
void applyChanges(Json& value, const Json& changes) {
  for (const auto& change : changes) {
    const std::string path = change[0];
    if (path.empty()) {
      value = change[1];
      continue;
    }
    Json* node = &value;
    size_t start = 0;
    for (size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1) {
      if (!node->is_object()) *node = Json::object();
      node = &(*node)[path.substr(start, slash - start)];
    }
    if (!node->is_object()) *node = Json::object();
    if (change[1].is_null()) {
      node->erase(path.substr(start));
    } else {
      (*node)[path.substr(start)] = change[1];
    }
  }
}

// What one listener received: its events in arrival order, and its copy of the value.
struct Listened {
  std::vector<std::pair<int64_t, Json>> events;  // rev, changes
  Json value = Json::object();
};

// Writers on every loop, each writing its room's record (one partition) and, every other write,
// one update that spans all the rooms. Every write is sent at once, without waiting for acks. The
// clients listening to `stanza` see every update; the others listen to their own room.
TEST(EventLoopsProcessTest, WritersOnEveryLoopKeepOrderAtomicityAndOneRevisionPerUpdate) {
  TempDir dir;
  ServerProcess server(dir.path() + "/data", openRules(dir));
  constexpr int kClients = 12, kWritesEach = 40;
  // Every third client listens to the whole of stanza; connections go to the loops in turn, so
  // these sit on different loops.
  auto listensToAll = [](int i) { return i % 3 == 0; };
  std::vector<std::unique_ptr<TestClient>> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.push_back(std::make_unique<TestClient>(server.port()));
    clients.back()->helloAndSignIn();
  }
  const Json start = clients[0]->request({{"op", "get"}, {"path", ""}});
  const int64_t startRev = start["rev"];
  for (int i = 0; i < kClients; ++i) {
    const std::string path = listensToAll(i) ? "stanza" : "stanza/" + room(i % kRooms);
    ASSERT_EQ(clients[i]->request({{"op", "listen"}, {"sub", 1}, {"path", path}})["op"], "ack");
    clients[i]->events().clear();
  }
  for (int w = 1; w <= kWritesEach; ++w) {
    for (int i = 0; i < kClients; ++i) {
      const std::string me = "p" + std::to_string(i);
      if (w % 2) {
        clients[i]->send({{"op", "update"}, {"id", 1000 + w}, {"path", "stanza/" + room(i % kRooms)},
                          {"values", {{"c/" + me, w}, {"by", me}}}});
      } else {
        Json values;
        for (int r = 0; r < kRooms; ++r) values[room(r) + "/x/" + me] = w;
        clients[i]->send({{"op", "update"}, {"id", 1000 + w}, {"path", "stanza"}, {"values", values}});
      }
    }
  }
  // Each client: its acks in the order sent, each after the events its write caused here.
  constexpr int kUpdates = kClients * kWritesEach;
  std::vector<Listened> heard(kClients);
  std::map<int64_t, int> ackedRevs;  // rev -> how many acks carried it
  std::map<int64_t, std::set<int>> roomsOfRev;
  for (int i = 0; i < kClients; ++i) {
    const int expected = listensToAll(i) ? kUpdates : kClients * kWritesEach / 2 + (kClients / kRooms) * kWritesEach / 2;
    int acks = 0, lastAckId = 0;
    int64_t lastAckRev = 0;
    while (acks < kWritesEach || static_cast<int>(heard[i].events.size()) < expected) {
      auto frame = clients[i]->next();
      ASSERT_TRUE(frame) << "client " << i << ": " << acks << " acks, " << heard[i].events.size() << " events";
      if ((*frame)["op"] == "delta") {
        heard[i].events.push_back({(*frame)["rev"], (*frame)["changes"]});
        applyChanges(heard[i].value, (*frame)["changes"]);
        continue;
      }
      ASSERT_EQ((*frame)["op"], "ack") << frame->dump();
      const int ackId = (*frame)["id"];
      const int64_t rev = (*frame)["rev"];
      EXPECT_GT(ackId, lastAckId) << "client " << i << ": acks come back in the order sent";
      EXPECT_GT(rev, lastAckRev) << "client " << i << ": its writes apply in the order sent";
      lastAckId = ackId;
      lastAckRev = rev;
      ++ackedRevs[rev];
      ++acks;
      // Events before the ack: every update this client's subscription shows has reached it.
      ASSERT_FALSE(heard[i].events.empty()) << "client " << i;
      EXPECT_GE(heard[i].events.back().first, rev) << "client " << i << ": the ack of " << rev << " came before its event";
    }
  }

  // `rev` counts updates: one per update, no gap, no repeat.
  ASSERT_EQ(ackedRevs.size(), static_cast<size_t>(kUpdates));
  EXPECT_EQ(ackedRevs.begin()->first, startRev + 1);
  EXPECT_EQ(ackedRevs.rbegin()->first, startRev + kUpdates);
  for (const auto& [rev, count] : ackedRevs) EXPECT_EQ(count, 1) << "rev " << rev;

  const Json final = clients[0]->request({{"op", "get"}, {"path", "stanza"}})["value"];
  const std::vector<std::pair<int64_t, Json>>* everything = nullptr;
  for (int i = 0; i < kClients; ++i) {
    // The events of one listener follow the revisions in order, and its copy ends as the tree.
    for (size_t e = 1; e < heard[i].events.size(); ++e) {
      EXPECT_LT(heard[i].events[e - 1].first, heard[i].events[e].first) << "client " << i;
    }
    EXPECT_EQ(heard[i].value, listensToAll(i) ? final : final[room(i % kRooms)]) << "client " << i;
    if (!listensToAll(i)) continue;
    // Listeners of stanza on different loops saw the same events, one per update.
    if (!everything) everything = &heard[i].events;
    EXPECT_EQ(heard[i].events, *everything) << "client " << i;
  }
  ASSERT_TRUE(everything);
  for (size_t e = 0; e < everything->size(); ++e) {
    EXPECT_EQ((*everything)[e].first, startRev + 1 + static_cast<int64_t>(e));
  }

  // Atomicity: replaying the events of stanza one by one, no state between two of them shows a
  // spanning update in some rooms and not in the others.
  Json value = Json::object();
  for (const auto& [rev, changes] : *everything) {
    applyChanges(value, changes);
    for (int i = 0; i < kClients; ++i) {
      const std::string me = "p" + std::to_string(i);
      std::set<Json> seen;
      for (int r = 0; r < kRooms; ++r) {
        const Json* x = value.contains(room(r)) && value[room(r)].contains("x") ? &value[room(r)]["x"] : nullptr;
        seen.insert(x && x->contains(me) ? (*x)[me] : Json());
      }
      EXPECT_EQ(seen.size(), 1u) << "after rev " << rev << ", the rooms show different steps of " << me;
    }
  }
}

// The members of a room connect one after another, so they land on different loops; each listens
// to the room, and one of them also keeps a query on the room's scores. As the room's events come
// in, the members move to the room's loop (the service counts the moves): each member still hears
// every update of its room once, in `rev` order, and its copy and its query's rows end as the tree.
// A moved member's resume token still finds it: a new connection that resumes it ends it on its
// new loop, and its on-disconnect write lands before the new connection's first request.
TEST(EventLoopsProcessTest, MembersMoveToTheirRoomsLoopAndMissNothing) {
  TempDir dir;
  ServerProcess server(dir.path() + "/data", openRules(dir));
  constexpr int kMembers = 8, kRoundsEach = 30, kQuerier = 1;
  std::vector<std::unique_ptr<TestClient>> members;
  std::string querierToken, querierCredential;
  for (int i = 0; i < kMembers; ++i) {
    members.push_back(std::make_unique<TestClient>(server.port()));
    if (i != kQuerier) {
      members.back()->helloAndSignIn();
      continue;
    }
    querierToken = members.back()->request({{"op", "hello"}, {"v", 1}})["session"];
    querierCredential = members.back()->request({{"op", "signIn"}})["credential"];
  }
  for (auto& member : members) {
    ASSERT_EQ(member->request({{"op", "listen"}, {"sub", 1}, {"path", "stanza/moving"}})["op"], "ack");
  }
  TestClient& querier = *members[kQuerier];
  ASSERT_EQ(querier.request({{"op", "query"}, {"sub", 2}, {"path", "stanza/moving/score"}, {"orderBy", "v"}, {"limit", 3}})["op"], "ack");
  ASSERT_EQ(querier.request({{"op", "onDisconnectSet"}, {"path", "stanza/moving/gone"}, {"value", "q"}})["op"], "ack");
  for (auto& member : members) member->events().clear();

  // Rounds of one write each, acknowledged before the next, so that every member has quiet
  // moments to move in; the score of the writer changes with every write.
  std::vector<Listened> heard(kMembers);
  std::map<std::string, int64_t> scores;
  std::set<std::string> top;  // the querier's rows, from its children frames
  auto collect = [&](int i, const Json& frame) {
    if (frame["op"] == "delta" && frame["sub"] == 1) {
      heard[i].events.push_back({frame["rev"], frame["changes"]});
      applyChanges(heard[i].value, frame["changes"]);
    } else if (frame["op"] == "children") {
      for (const auto& row : frame["added"]) top.insert(row[0].get<std::string>());
      for (const auto& key : frame["removed"]) top.erase(key.get<std::string>());
    }
  };
  int64_t firstRev = 0, lastRev = 0;
  for (int round = 0; round < kRoundsEach; ++round) {
    for (int i = 0; i < kMembers; ++i) {
      const std::string me = "p" + std::to_string(i);
      const int64_t score = (i * 37 + round * 11) % 50;
      scores[me] = score;
      Json ack = members[i]->request({{"op", "update"}, {"path", "stanza/moving"},
                                      {"values", {{"by", me}, {"score/" + me + "/v", score}}}});
      ASSERT_EQ(ack["op"], "ack") << ack.dump();
      lastRev = ack["rev"];
      if (!firstRev) firstRev = lastRev;
      for (const Json& frame : members[i]->events()) collect(i, frame);
      members[i]->events().clear();
    }
  }
  const int kUpdates = kMembers * kRoundsEach;
  for (int i = 0; i < kMembers; ++i) {
    while (static_cast<int>(heard[i].events.size()) < kUpdates) {
      auto frame = members[i]->next();
      ASSERT_TRUE(frame) << "member " << i << " heard " << heard[i].events.size() << " of " << kUpdates;
      collect(i, *frame);
    }
  }
  const auto [status, health] = httpGet(server.port(), "/health");
  ASSERT_EQ(status, 200u);
  EXPECT_GT(Json::parse(health)["moved"].get<int>(), 0) << health;

  const Json final = members[0]->request({{"op", "get"}, {"path", "stanza/moving"}})["value"];
  for (int i = 0; i < kMembers; ++i) {
    ASSERT_EQ(heard[i].events.size(), static_cast<size_t>(kUpdates)) << "member " << i;
    for (int e = 0; e < kUpdates; ++e) {
      EXPECT_EQ(heard[i].events[e].first, firstRev + e) << "member " << i << ": one event per update, in order";
    }
    EXPECT_EQ(heard[i].value, final) << "member " << i;
  }
  EXPECT_EQ(lastRev, firstRev + kUpdates - 1);
  // The query's window holds the three lowest scores, as the tree has them.
  std::vector<std::pair<int64_t, std::string>> byScore;
  for (const auto& [name, score] : scores) byScore.push_back({score, name});
  std::sort(byScore.begin(), byScore.end());
  std::set<std::string> lowest;
  for (size_t k = 0; k < 3; ++k) lowest.insert(byScore[k].second);
  EXPECT_EQ(top, lowest);

  // Resuming the querier, wherever it is now.
  TestClient again(server.port());
  ASSERT_EQ(again.request({{"op", "hello"}, {"v", 1}, {"resume", querierToken}})["op"], "ack");
  ASSERT_EQ(again.request({{"op", "signIn"}, {"credential", querierCredential}})["op"], "ack");
  EXPECT_EQ(again.request({{"op", "get"}, {"path", "stanza/moving/gone"}})["value"], "q");
  while (querier.isOpen() && querier.next(std::chrono::milliseconds(2000))) {
  }
  EXPECT_EQ(querier.closeCode(), std::optional<uint16_t>(1000));
}

// kill -9 of a service on several loops, while writers on every loop have writes in flight: every
// write that was acknowledged is there after the restart, and `rev` goes on from where it was.
TEST(EventLoopsProcessTest, KillNineOnSeveralLoopsLosesNoAcknowledgedWrite) {
  TempDir dir;
  const std::string data = dir.path() + "/data";
  constexpr int kClients = 8, kWritesEach = 60;
  std::vector<std::string> credentials;
  std::vector<int> lastAcked(kClients, 0);
  int64_t lastRev = 0;
  {
    ServerProcess server(data, openRules(dir));
    std::vector<std::unique_ptr<TestClient>> clients;
    for (int i = 0; i < kClients; ++i) {
      clients.push_back(std::make_unique<TestClient>(server.port()));
      credentials.push_back(clients.back()->helloAndSignIn());
    }
    for (int w = 1; w <= kWritesEach; ++w) {
      for (int i = 0; i < kClients; ++i) {
        clients[i]->send({{"op", "update"}, {"id", 1000 + w}, {"path", "stanza/" + room(i)},
                          {"values", {{"n", w}, {"both/" + room((i + 1) % kClients), w}}}});
      }
    }
    // Half the acks of each, then the kill: the rest are in flight or queued.
    for (int i = 0; i < kClients; ++i) {
      while (lastAcked[i] < kWritesEach / 2) {
        auto frame = clients[i]->next();
        ASSERT_TRUE(frame) << "client " << i;
        if ((*frame)["op"] != "ack") continue;
        lastAcked[i] = (*frame)["id"].get<int>() - 1000;
        lastRev = std::max<int64_t>(lastRev, (*frame)["rev"]);
      }
    }
    server.kill9();
  }
  ServerProcess server(data, openRules(dir));
  TestClient client(server.port());
  client.helloAndSignIn(credentials.back());  // a device made on another loop survived too
  const Json tree = client.request({{"op", "get"}, {"path", "stanza"}});
  EXPECT_GE(tree["rev"].get<int64_t>(), lastRev);
  int64_t updates = 0;
  for (int i = 0; i < kClients; ++i) {
    const Json& record = tree["value"][room(i)];
    ASSERT_TRUE(record.is_object()) << "client " << i;
    EXPECT_GE(record["n"].get<int>(), lastAcked[i]) << "client " << i;
    // Each update was applied whole: its two paths agree.
    EXPECT_EQ(record["n"], record["both"][room((i + 1) % kClients)]) << "client " << i;
    updates += record["n"].get<int>();  // its writes apply in order: n of them were applied
  }
  EXPECT_EQ(tree["rev"], updates);
  // Every update survived as one revision each: the count goes on from the recovered tree.
  const Json next = client.request({{"op", "set"}, {"path", "stanza/after"}, {"value", 1}});
  EXPECT_EQ(next["rev"], tree["rev"].get<int64_t>() + 1);
}

}  // namespace
}  // namespace tarvola::server::testing
