// Behaviour of the in-memory database that only a manual clock can show: delivery delays and the
// order they must keep, offline reads, a connection going away.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/memory_database_harness.h"

namespace tarvola {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test gets a fresh harness, so its clock, database and clients start anew. A client comes
// into being the first time its index is asked for.
class MemoryDatabaseTest : public ::testing::Test {
 protected:
  // Records values as JSON text, which keeps the failure output short.
  Database::ValueHandler record(std::vector<std::string>* out) {
    // The handler keeps only the pointer, so the vector must outlive every loop run that can still
    // deliver to it.
    return [out](const Snapshot& s) { out->push_back(s.toJson().dump()); };
  }
  MemoryDatabaseHarness h;
};

TEST_F(MemoryDatabaseTest, DeliveryDelayHoldsEventsBackOnTheClock) {
  std::vector<std::string> seen;
  h.connection(1).subscribe("x", record(&seen));
  h.settle();
  // Set after the first settle, so the initial "null" has already arrived and only the write below
  // is delayed.
  h.connection(1).setDeliveryDelayMs(100);
  h.connection(0).set("x", 1);
  // The two steps pin the boundary: nothing at 99 ms, the event at exactly 100 ms.
  h.advance(99);
  EXPECT_THAT(seen, ElementsAre("null"));
  h.advance(1);
  EXPECT_THAT(seen, ElementsAre("null", "1"));
}

TEST_F(MemoryDatabaseTest, ShorterDelayNeverLetsALaterEventOvertake) {
  std::vector<std::string> seen;
  h.connection(1).subscribe("x", record(&seen));
  h.settle();
  h.connection(1).setDeliveryDelayMs(100);
  h.connection(0).set("x", 1);
  // The first event keeps its due time of 100. The second, sent with no delay, may not arrive
  // before it, so at 50 the list still holds only "null" and at 100 both come in order.
  h.connection(1).setDeliveryDelayMs(0);
  h.connection(0).set("x", 2);
  h.advance(50);
  EXPECT_THAT(seen, ElementsAre("null")) << "the second event waits behind the first";
  h.advance(50);
  EXPECT_THAT(seen, ElementsAre("null", "1", "2"));
}

TEST_F(MemoryDatabaseTest, OwnWriteOnADelayedClientNeverGoesBack) {
  std::vector<std::string> seen;
  MemoryConnection& slow = h.connection(1);
  slow.subscribe("room", record(&seen));
  h.settle();
  slow.setDeliveryDelayMs(100);
  h.connection(0).set("room/a", 1);  // reaches slow at 100
  h.advance(10);
  slow.set("room/b", 2);  // shows at once; its acknowledgement comes back at 110
  // Runs the loop without moving the clock, which shows that the client's own write skips the
  // delivery delay.
  h.loop(1).runReady();
  EXPECT_THAT(seen, ElementsAre("null", R"({"b":2})"));
  // Passes both due times. At 100 the other client's a joins the pending b, giving {a:1,b:2}; at
  // 110 the acknowledgement changes no value and so raises no event.
  h.advance(200);
  EXPECT_THAT(seen, ElementsAre("null", R"({"b":2})", R"({"a":1,"b":2})"))
      << "no step back to {a:1} and no second event for the acknowledgement";
}

TEST_F(MemoryDatabaseTest, EventsInFlightAtTheDropStillArriveAndRestoreResynchronises) {
  std::vector<std::string> seen;
  MemoryConnection& c = h.connection(1);
  c.subscribe("x", record(&seen));
  h.settle();
  c.setDeliveryDelayMs(100);
  h.connection(0).set("x", 1);
  // The event for 1 is already under way, due at 100, so the drop doesn't cancel it.
  c.dropConnection();
  h.connection(0).set("x", 2);  // missed while lost
  h.advance(100);
  EXPECT_THAT(seen, ElementsAre("null", "1"));
  c.restoreConnection();
  // Settling moves the clock through the delay by itself, so no explicit advance is needed for the
  // 2.
  h.settle();
  EXPECT_THAT(seen, ElementsAre("null", "1", "2"));
}

TEST_F(MemoryDatabaseTest, OfflineReadsUseTheCacheWhenASubscriptionCoversThem) {
  std::vector<std::string> covered, uncovered, sub;
  MemoryConnection& c = h.connection(0);
  h.connection(1).set("users/anna", {{"mnt", 100}});
  h.connection(1).set("users/bruno", {{"mnt", 5}});
  c.subscribe("users/anna", record(&sub));
  h.settle();
  c.dropConnection();
  c.get("users/anna/mnt", record(&covered));
  // No subscription covers bruno, so this read stays pending; settle still returns, because a
  // waiting read leaves no work due on the loop.
  c.get("users/bruno/mnt", record(&uncovered));
  // Shares its list with the wider subscription, so the "100" after the whole record is this one's
  // first value, served offline.
  c.subscribe("users/anna/mnt", record(&sub));
  h.settle();
  EXPECT_THAT(covered, ElementsAre("100"));
  EXPECT_THAT(uncovered, IsEmpty()) << "waits for the connection";
  EXPECT_THAT(sub, ElementsAre(R"({"mnt":100})", "100"));
  c.restoreConnection();
  h.settle();
  EXPECT_THAT(uncovered, ElementsAre("5"));
}

TEST_F(MemoryDatabaseTest, CreateWhileOfflineIsDecidedAfterReconnection) {
  MemoryConnection& c = h.connection(0);
  c.dropConnection();
  std::vector<bool> results;
  // Whether the path is free is for the database to decide, so neither a result nor a stored value
  // may appear before the connection returns.
  c.create("users/zoe", {{"mail", "z@x.it"}}, [&results](bool ok) { results.push_back(ok); });
  h.settle();
  EXPECT_THAT(results, IsEmpty());
  EXPECT_FALSE(h.database().peek("users/zoe").exists());
  c.restoreConnection();
  h.settle();
  EXPECT_THAT(results, ElementsAre(true));
  EXPECT_EQ(h.database().peek("users/zoe/mail").str(), "z@x.it");
}

TEST_F(MemoryDatabaseTest, ClosingAConnectionPerformsItsOnDisconnectWrites) {
  std::vector<std::string> seen;
  h.connection(1).subscribe("users/anna/oL/t", record(&seen));
  {
    MemoryDatabase& db = h.database();
    // A further connection on client 0's loop, owned by this block, so the closing brace destroys
    // it and sets off the write of 500.
    auto extra = db.connect(h.loop(0));
    extra->set("users/anna/oL/t", 1000);
    extra->onDisconnectSet("users/anna/oL/t", 500);
    // Delivers 1000 while the connection is still open, so the two values are seen as separate
    // events.
    h.settle();
  }
  h.settle();
  EXPECT_THAT(seen, ElementsAre("null", "1000", "500"));
}

TEST_F(MemoryDatabaseTest, HandlerMayDestroyItsOwnConnection) {
  auto owned = h.database().connect(h.loop(0));
  std::vector<std::string> seen;
  // The handler goes on using its captures after destroying the connection it was registered on,
  // so it must stay alive until it returns. The 64-character tag is too long for the usual
  // small-string buffer and sits on the heap, where a memory checker can notice early release.
  owned->subscribe("x", [&owned, &seen, tag = std::string(64, 'a')](const Snapshot& s) {
    owned.reset();
    seen.push_back(tag.substr(0, 1) + s.str());
  });
  // Its first event is still outstanding when the handler above resets the connection, and must
  // then be discarded.
  owned->subscribe("x", record(&seen));
  h.settle();
  h.connection(1).set("x", 1);
  h.settle();
  EXPECT_THAT(seen, ElementsAre("a")) << "nothing after the connection is gone";
}

TEST_F(MemoryDatabaseTest, ServiceWritesReachSubscribers) {
  std::vector<std::string> seen;
  h.connection(0).subscribe("man/v", record(&seen));
  h.settle();
  EXPECT_TRUE(h.database().write("man/v", "t"));
  // A dot in the path makes the write fail, and the subscriber sees nothing of it.
  EXPECT_FALSE(h.database().write("man/v.x", "t"));
  h.settle();
  EXPECT_THAT(seen, ElementsAre("null", R"("t")"));
}

}  // namespace
}  // namespace tarvola
