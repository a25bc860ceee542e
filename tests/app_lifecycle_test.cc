// The lifecycle handlers: background, return after a short or a long absence, closing.
#include <gtest/gtest.h>

#include "headless/test_world.h"

namespace tarvola::testing {
namespace {

// Drives deactivate, activate and closing on the stage by hand, moves the world's clock between
// them, and reads the outcome from the shared database and the current screen. The field
// users/<name>/oL/t holds either the clock's time in seconds or a small code, so the tests tell
// the states apart by its value. Database effects are read after an advance, where advance(0) runs
// what is due without moving the time; screen changes can be read at once.
TEST(AppLifecycle, BackgroundMarksOfflineAfterSixtySeconds) {
  TestWorld world;
  TestClient& c = world.addClient("anna");
  const int flushes = c.store.flushCount();
  c.app->stage.deactivate();
  EXPECT_FALSE(c.app->appAttiva);
  EXPECT_EQ(c.store.flushCount(), flushes + 1);
  // Until then the presence keeps the time the profile load wrote.
  const nlohmann::json loaded = world.database.peek("users/anna/oL/t").toJson();
  ASSERT_TRUE(loaded.is_number_integer());
  // Stops 1 ms short of the minute, so that the single millisecond below pins the limit at exactly
  // 60000.
  world.advance(59999);
  EXPECT_EQ(world.database.peek("users/anna/oL/t").toJson(), loaded);
  EXPECT_NE(world.database.peek("users/anna/oL/t").asInt(), 501);
  world.advance(1);
  EXPECT_EQ(world.database.peek("users/anna/oL/t").asInt(), 501);
}

TEST(AppLifecycle, ReturningWithinTheLimitRefreshesThePresence) {
  TestWorld world;
  TestClient& c = world.addClient("anna");
  ASSERT_TRUE(c.tap("cmdCreaStanza"));
  c.app->stage.deactivate();
  world.advance(149000);
  c.app->stage.activate();
  world.advance(0);
  EXPECT_EQ(c.screen(), screen::kStanza);
  EXPECT_TRUE(c.app->appAttiva);
  // At 149 s the one-minute marker has long since run, so the return has to replace its 501 with
  // the current seconds, besides leaving no marker waiting.
  EXPECT_FALSE(c.app->offlineMarkerPending());
  EXPECT_EQ(world.database.peek("users/anna/oL/t").asInt(), world.clock.nowMs() / 1000);
}

TEST(AppLifecycle, ReturningAfterTheLimitLeavesTheRoom) {
  TestWorld world;
  TestClient& c = world.addClient("anna");
  ASSERT_TRUE(c.tap("cmdCreaStanza"));
  // Puts the player's entry in the room directly, so that there is something for the leaving to
  // delete.
  world.database.write("stanza/anna/pls/anna", {{"pronto", "no"}});
  world.advance(0);
  c.app->stage.deactivate();
  world.advance(151000);
  c.app->stage.activate();
  world.advance(0);
  EXPECT_EQ(c.screen(), screen::kMainMenu);
  EXPECT_FALSE(world.database.peek("stanza/anna/pls/anna").exists());
}

TEST(AppLifecycle, ReturningAfterTheLimitClosesTheGame) {
  TestWorld world;
  TestClient& c = world.addClient("anna");
  c.app->gotoScreen(screen::tavoloPer(3));
  c.app->stage.deactivate();
  // Just past the limit; with the 149000 of the earlier test this holds it between 149 and 150.001
  // seconds.
  world.advance(150001);
  c.app->stage.activate();
  EXPECT_EQ(c.screen(), screen::kMainMenu);
  EXPECT_EQ(c.msgBoxText(), "LA PARTITA È STATA CHIUSA");
}

TEST(AppLifecycle, ClosingWritesTheClosedCode) {
  TestWorld world;
  TestClient& c = world.addClient("anna");
  c.app->stage.closing();
  world.advance(0);
  EXPECT_EQ(world.database.peek("users/anna/oL/t").asInt(), 506);
  // The closing app's connection ends next: the disconnect write must not turn it into 500.
  c.db->dropConnection();
  world.advance(0);
  EXPECT_EQ(world.database.peek("users/anna/oL/t").asInt(), 506);
  ClientOptions nobody;
  nobody.loggedIn = false;
  TestClient& d = world.addClient("bruno", nobody);
  // With nobody logged in there is no user to mark, and closing must not create an entry.
  d.app->stage.closing();
  world.advance(0);
  EXPECT_FALSE(world.database.peek("users/bruno").exists());
}

}  // namespace
}  // namespace tarvola::testing
