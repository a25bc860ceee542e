// Two cores on one hub, as two event loops of one service, driven on the test's thread: what each
// loop posts waits in its own queue until the test runs it, so every interleaving below is chosen
// by the test, not by timing.
#include "server/loop_hub.h"

#include <gtest/gtest.h>

#include <deque>
#include <thread>

#include "server/service_core.h"
#include "server/testing/recording_sink.h"
#include "server/testing/slow_disk_store.h"

namespace tarvola::server {
namespace {

using Json = nlohmann::json;
using testing::RecordingSink;
using testing::SlowDiskStore;

db::AccessRules openRules() {
  std::string error;
  auto rules = db::AccessRules::parseText(
      R"({"version":1,"rules":{"":{"read":"auth.device != null","write":"auth.device != null"}}})", &error);
  EXPECT_TRUE(rules) << error;
  return std::move(*rules);
}

class LoopHubTest : public ::testing::Test {
 protected:
  struct Loop {
    std::deque<std::function<void()>> posted;
    std::unique_ptr<ServiceCore> core;
  };
  struct Client {
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    ServiceCore* core = nullptr;
    ServiceCore::SessionId id = 0;
    uint64_t nextId = 1;
  };

  LoopHubTest() : rules_(openRules()), hub_(store_, CoreLimits{}) {
    store_.autoSync = false;
    for (Loop& loop : loops_) {
      loop.core = std::make_unique<ServiceCore>(
          hub_, [&loop](std::function<void()> fn) { loop.posted.push_back(std::move(fn)); }, rules_, CoreLimits{},
          [] { return int64_t{1000}; }, [](const std::string&) {});
    }
  }
  // Runs what the loops posted, until neither has anything left.
  void runLoops() {
    for (bool ran = true; ran;) {
      ran = false;
      for (Loop& loop : loops_) {
        while (!loop.posted.empty()) {
          auto fn = std::move(loop.posted.front());
          loop.posted.pop_front();
          fn();
          ran = true;
        }
      }
    }
  }
  // The loops run, and the journal reports their writes durable (as it does, under the hub's
  // lock), until nothing is left to run or to flush.
  void sync() {
    for (runLoops(); store_.durableTicket() < store_.queuedTicket(); runLoops()) {
      hub_.locked([&] { store_.sync(); });
    }
  }
  Client connect(int loop, Json hello = {{"op", "hello"}, {"v", 1}}) {
    Client c;
    c.core = loops_[loop].core.get();
    c.id = c.core->open(c.sink, "test");
    send(c, std::move(hello));
    send(c, {{"op", "signIn"}});
    sync();
    c.sink->take();
    return c;
  }
  void send(Client& c, Json frame) {
    if (!frame.contains("id")) frame["id"] = c.nextId++;
    c.core->receive(c.id, frame.dump());
  }

  SlowDiskStore store_;
  db::AccessRules rules_;
  LoopHub hub_;
  Loop loops_[2];
};

TEST_F(LoopHubTest, AWriteReachesBothLoopsDurableAndInOrderWithItsDeltaSerialisedOnce) {
  Client a = connect(0), b = connect(1), c = connect(1);
  for (Client* who : {&a, &b, &c}) send(*who, {{"op", "listen"}, {"sub", 1}, {"path", "stanza/anna"}});
  sync();
  for (Client* who : {&a, &b, &c}) who->sink->take();

  send(a, {{"op", "update"}, {"path", "stanza/anna"}, {"values", {{"by", "a"}, {"pls/a/cG", "9c"}}}});
  runLoops();
  // Nothing shows the write before the disk has it: not on the writer's loop, not on the other.
  for (Client* who : {&a, &b, &c}) EXPECT_TRUE(who->sink->frames.empty());
  sync();
  // The writer: its event, then its ack. The other loop: the same event, the same revision.
  ASSERT_EQ(a.sink->frames.size(), 2u);
  EXPECT_EQ(a.sink->frames[0]["op"], "delta");
  EXPECT_EQ(a.sink->frames[1]["op"], "ack");
  const Json rev = a.sink->frames[1]["rev"];
  EXPECT_EQ(a.sink->frames[0]["rev"], rev);
  for (Client* who : {&b, &c}) {
    ASSERT_EQ(who->sink->frames.size(), 1u);
    EXPECT_EQ(who->sink->texts[0], a.sink->texts[0]);
  }
  // One serialised body for the three listeners on two loops.
  EXPECT_TRUE(a.sink->bodies[0]);
  EXPECT_EQ(b.sink->bodies[0], a.sink->bodies[0]);
  EXPECT_EQ(c.sink->bodies[0], a.sink->bodies[0]);

  // Writes from both loops before either loop runs: each listener sees them in revision order.
  for (Client* who : {&a, &b, &c}) who->sink->take();
  send(b, {{"op", "set"}, {"path", "stanza/anna/by"}, {"value", "b"}});
  send(a, {{"op", "set"}, {"path", "stanza/anna/by"}, {"value", "a2"}});
  sync();
  for (Client* who : {&a, &b, &c}) {
    std::vector<int64_t> revs;
    for (const Json& frame : who->sink->frames) {
      if (frame["op"] == "delta") revs.push_back(frame["rev"]);
    }
    EXPECT_EQ(revs, (std::vector<int64_t>{rev.get<int64_t>() + 1, rev.get<int64_t>() + 2}));
  }
}

// The journal reports from its writer thread. The report must not wait for the commit step (it
// would lengthen every write's) nor go through another loop (a wake-up more per frame): it wakes
// each loop that holds frames itself, and a loop that has left is not reported to.
TEST_F(LoopHubTest, ADurableReportFromAnotherThreadWakesEachLoopOnceWithoutTheCommitLock) {
  Client a = connect(0), b = connect(1);
  for (Client* who : {&a, &b}) send(*who, {{"op", "listen"}, {"sub", 1}, {"path", "stanza/anna"}});
  sync();
  for (Client* who : {&a, &b}) who->sink->take();

  send(a, {{"op", "set"}, {"path", "stanza/anna/by"}, {"value", "a"}});
  runLoops();
  for (Client* who : {&a, &b}) EXPECT_TRUE(who->sink->frames.empty());
  hub_.locked([&] { std::thread([&] { store_.sync(); }).join(); });  // a commit step in progress
  for (Loop& loop : loops_) EXPECT_EQ(loop.posted.size(), 1u);
  runLoops();
  ASSERT_EQ(a.sink->frames.size(), 2u);
  EXPECT_EQ(a.sink->frames[1]["op"], "ack");
  ASSERT_EQ(b.sink->frames.size(), 1u);
  EXPECT_EQ(b.sink->texts[0], a.sink->texts[0]);

  loops_[1].core.reset();
  send(a, {{"op", "set"}, {"path", "stanza/anna/by"}, {"value", "a2"}});
  std::thread([&] { store_.sync(); }).join();
  EXPECT_TRUE(loops_[1].posted.empty());
  runLoops();
  EXPECT_EQ(a.sink->frames.size(), 4u);
}

TEST_F(LoopHubTest, WritesAreJudgedOnTheLatestTreeNotALoopsView) {
  Client a = connect(0), b = connect(1);
  // b's loop has not taken a's commit in when b writes: its create must still find the path taken,
  // and its condition must see a's value.
  send(a, {{"op", "create"}, {"path", "stanza/anna"}, {"value", {{"host", "a"}}}});
  send(b, {{"op", "create"}, {"path", "stanza/anna"}, {"value", {{"host", "b"}}}});
  send(b, {{"op", "updateIf"}, {"path", "stanza/anna"}, {"conditions", {{"host", "b"}}}, {"values", {{"x", 1}}}});
  sync();
  const Json fromA = a.sink->take(), fromB = b.sink->take();
  ASSERT_EQ(fromA.size(), 1u);
  EXPECT_EQ(fromA[0]["created"], true);
  ASSERT_EQ(fromB.size(), 2u);
  EXPECT_EQ(fromB[0]["created"], false);
  EXPECT_EQ(fromB[1]["applied"], false);
  EXPECT_EQ(fromB[1]["found"]["host"], "a");
}

TEST_F(LoopHubTest, AResumeOfAConnectionOnTheOtherLoopRunsItsOnDisconnectWritesFirst) {
  Client first;
  first.core = loops_[0].core.get();
  first.id = first.core->open(first.sink, "test");
  send(first, {{"op", "hello"}, {"v", 1}});
  send(first, {{"op", "signIn"}});
  send(first, {{"op", "onDisconnectSet"}, {"path", "users/bruno/oL/t"}, {"value", 700}});
  sync();
  const std::string session = first.sink->frames.at(0)["session"];

  Client next;
  next.core = loops_[1].core.get();
  next.id = next.core->open(next.sink, "test");
  send(next, {{"op", "hello"}, {"v", 1}, {"resume", session}});
  send(next, {{"op", "signIn"}});
  send(next, {{"op", "get"}, {"path", "users/bruno/oL/t"}});
  // Until the old connection's loop has ended it, the new one is not answered at all.
  EXPECT_TRUE(next.sink->frames.empty());
  sync();
  EXPECT_EQ(first.sink->closed, 1000);
  const Json frames = next.sink->take();
  ASSERT_EQ(frames.size(), 3u) << frames.dump();
  EXPECT_EQ(frames[0]["session"].is_string(), true);  // hello's ack
  EXPECT_EQ(frames[1]["op"], "ack");                   // signIn
  EXPECT_EQ(frames[2]["value"], 700);                  // the old connection's write landed first
  EXPECT_EQ(hub_.connections(), 1u);
}

}  // namespace
}  // namespace tarvola::server
