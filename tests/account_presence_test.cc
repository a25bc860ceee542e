// Presence on the manual clock: the heartbeat, the online test, the bandwidth test and its lamp,
// the network indicator, and the maintenance and version nodes.
#include <gtest/gtest.h>

#include "account/online.h"
#include "tests/account_fakes.h"

namespace tarvola::account::testing {
namespace {

TEST(Online, StalenessAndCodes) {
  const int64_t now = 1767225600;
  struct Case {
    int64_t t;
    bool online;
  } cases[] = {{now, true}, {now - 30, true}, {now - 31, false}, {506, false}, {500, false},
               {501, false}, {502, false}, {now + 5, true}};
  for (const Case& c : cases) EXPECT_EQ(isOnline(c.t, now), c.online) << c.t;
  EXPECT_TRUE(isOnline(600, 620));
  EXPECT_FALSE(isOnline(599, 620));
}

TEST(Online, LampFrames) {
  struct Case {
    double speed;
    int frame;
  } cases[] = {{200.5, 1}, {200, 2}, {61, 2}, {60, 3}, {0, 3}, {5000, 1}};
  for (const Case& c : cases) EXPECT_EQ(frameConnessione(c.speed), c.frame) << c.speed;
}

class PresenceTest : public AccountWorld {
 protected:
  Client& loggedIn() {
    Client& c = loggedInClient("anna");
    database.write("users/anna", {{"mnt", 100}, {"stagione", "x"}});
    database.write("stagione/v", "x");
    c.accounts.avvio();
    c.host.gotoScreen(3);
    settle();
    c.http.requests.clear();  // the server-time request
    return c;
  }
  int64_t t() { return database.peek("users/anna/oL/t").asInt(); }
};

TEST_F(PresenceTest, HeartbeatEvery15sOnlyWhileActiveAndNotIdle) {
  Client& c = loggedIn();
  const int64_t start = clock.nowMs() / 1000;
  advance(15000);
  EXPECT_EQ(t(), start + 15);
  c.host.appAttiva_ = false;  // in the background: t stops moving
  advance(15000);
  EXPECT_EQ(t(), start + 15);
  c.host.appAttiva_ = true;
  c.host.offLineAlTavolo_ = true;  // flagged idle at the table
  advance(15000);
  EXPECT_EQ(t(), start + 15);
  c.host.offLineAlTavolo_ = false;
  advance(15000);
  EXPECT_EQ(t(), start + 60);
  // On the login screen (utente "") nothing is written.
  c.host.gotoScreen(1);
  advance(30000);
  EXPECT_EQ(t(), start + 60);
}

TEST_F(PresenceTest, BandwidthTestTimelineAndLamp) {
  Client& c = loggedIn();
  c.host.randomValue = 0.999;  // the last of the eleven files
  // The first test 4000 ms after start (already past: settle ran at 0; the clock is at 0).
  advance(4000);
  ASSERT_EQ(c.http.requests.size(), 1u);
  EXPECT_EQ(c.http.requests.front().url.rfind("http://127.0.0.1:7420/speed/11.bin?", 0), 0u)
      << c.http.requests.front().url;
  c.host.screen_ = 16;
  advance(1000);
  c.http.replyDownload(true, 205 * 1024);  // 205 KB in 1 s
  settle();
  EXPECT_EQ(database.peek("users/anna/oL/v").asInt(), 205);
  EXPECT_EQ(c.host.lamp, 1);
  // The next test 20000 ms after completion.
  advance(19999);
  EXPECT_TRUE(c.http.requests.empty());
  advance(1);
  ASSERT_EQ(c.http.requests.size(), 1u);
  advance(2000);
  c.http.replyDownload(true, 120 * 1024);  // 60 KB/s exactly
  settle();
  EXPECT_EQ(database.peek("users/anna/oL/v").asInt(), 60);
  EXPECT_EQ(c.host.lamp, 3);
  // A failed download writes nothing and retries after 10000 ms.
  advance(20000);
  c.http.replyDownload(false, 0);
  settle();
  EXPECT_EQ(database.peek("users/anna/oL/v").asInt(), 60);
  advance(10000);
  EXPECT_EQ(c.http.requests.size(), 1u);
  // In the background it does not download and tries again 20000 ms later.
  c.http.requests.clear();
  c.host.appAttiva_ = false;
  advance(20000);  // (the request above is dropped: no reply ever comes)
  EXPECT_TRUE(c.http.requests.empty());
}

TEST_F(PresenceTest, NetworkIndicatorFollowsTheConnection) {
  Client& c = loggedIn();
  c.db->dropConnection();
  settle();
  EXPECT_TRUE(c.host.isVisible("noConnesso"));
  c.db->restoreConnection();
  settle();
  EXPECT_FALSE(c.host.isVisible("noConnesso"));
}

TEST_F(PresenceTest, MaintenanceTemporaryThenOnline) {
  Client& c = loggedIn();
  c.host.messages.clear();
  database.write("man/v", "t");
  settle();
  EXPECT_TRUE(c.host.isVisible("isManutenzione"));
  EXPECT_TRUE(c.host.spinners["isManutenzione"]);
  database.write("man/v", "n");
  settle();
  EXPECT_FALSE(c.host.isVisible("isManutenzione"));
  EXPECT_FALSE(c.host.spinners["isManutenzione"]);
  EXPECT_EQ(c.host.messages, (std::vector<std::string>{
                                 "Il sistema è in manutenzione temporanea, attendi qualche istante",
                                 "Il sistema è online! Arrassati responsabilmente"}));
}

TEST_F(PresenceTest, NormalServiceAloneShowsNothingAndAMainMenuEntryForgetsTheMaintenance) {
  database.write("man/v", "n");
  Client& c = loggedIn();
  EXPECT_TRUE(c.host.messages.empty());
  database.write("man/v", "s");
  settle();
  EXPECT_EQ(c.host.lastMessage(), "Il sistema è in manutenzione, chiudi l'app e riprova tra qualche minuto");
  c.host.messages.clear();
  c.host.gotoScreen(3);  // the first value delivered is "s" again: the cover and message return
  settle();
  EXPECT_EQ(c.host.messages.size(), 1u);
  EXPECT_TRUE(c.accounts.servizio.manutenzioneVista());
}

TEST_F(PresenceTest, TheVersionCoverStaysThroughMaintenanceEnd) {
  Client& c = loggedIn();
  database.write("versione/v", 25);
  settle();
  EXPECT_FALSE(c.host.isVisible("isManutenzione"));
  database.write("man/v", "t");
  database.write("versione/v", 26);
  settle();
  database.write("man/v", "n");
  settle();
  EXPECT_TRUE(c.host.isVisible("isManutenzione"));
  EXPECT_TRUE(c.accounts.servizio.versioneBloccata());
}

}  // namespace
}  // namespace tarvola::account::testing
