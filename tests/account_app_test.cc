// The accounts inside whole Apps (TestWorld): typed fields and taps on the real screens, the
// profile on the main menu, the lifecycle's presence writes, logout and the maintenance cover.
#include <optional>

#include <gtest/gtest.h>

#include "app/screen_view.h"
#include "headless/test_world.h"

namespace tarvola::testing {
namespace {

// A TestWorld client (its App runs the real accounts) with the web server of the bandwidth test.
struct AccountClient {
  AccountClient(TestWorld& world, const std::string& name, bool loggedIn, bool registered = true) {
    ClientOptions options;
    options.loggedIn = loggedIn;
    options.registered = registered;
    options.settings.webServer = "http://127.0.0.1:7420";
    c = &world.addClient(name, options);
  }
  TestClient* operator->() { return c; }

  TestClient* c = nullptr;
};

TEST(AccountApp, RegisterThroughTheScreenThenLogOutAndLogIn) {
  TestWorld world;
  AccountClient anna(world, "anna", false);
  ASSERT_EQ(anna->screen(), screen::kLogin);
  ASSERT_TRUE(anna->tap("cmdRegistrazione"));
  ASSERT_TRUE(anna->type("txtUtente", " anna99 "));
  ASSERT_TRUE(anna->type("txtPassword", "Segreto"));
  ASSERT_TRUE(anna->type("txtMail", "anna@posta.it"));
  ASSERT_TRUE(anna->tap("cmdRegistrati"));
  world.advance(100);
  ASSERT_EQ(anna->screen(), screen::kMainMenu);
  EXPECT_EQ(anna->store.getString("utente"), "anna99");
  EXPECT_EQ(anna->field("txtMonete")->text(), "100");
  EXPECT_EQ(anna->field("txtPunteggio")->text(), "Rispetto: 0 / 50");
  EXPECT_EQ(anna->field("txtReputazione")->text(), "Novello");
  EXPECT_FALSE(anna->shows("connInCorso"));
  EXPECT_EQ(world.database.peek("users/anna99/oL/st").str(), "2");

  // Logout: the hidden button appears at the fourth tap on sfn.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(anna->tap("sfn"));
  ASSERT_TRUE(anna->tap("cmdLogout"));
  world.advance(100);
  EXPECT_EQ(anna->screen(), screen::kLogin);
  EXPECT_EQ(anna->store.flushed(), nlohmann::json::object());
  EXPECT_EQ(anna->field("txtUtente")->text(), "");

  ASSERT_TRUE(anna->type("txtUtente", "anna99"));
  ASSERT_TRUE(anna->type("txtPassword", "segreto"));
  ASSERT_TRUE(anna->tap("cmdLogin"));
  world.advance(100);
  EXPECT_EQ(anna->msgBoxText(), "PASSWORD ERRATA");
  EXPECT_EQ(anna->screen(), screen::kLogin);
  anna->field("txtPassword")->setText("Segreto");
  world.advance(5000);  // the message box closes
  ASSERT_TRUE(anna->tap("cmdLogin"));
  world.advance(100);
  EXPECT_EQ(anna->screen(), screen::kMainMenu);
}

TEST(AccountApp, PresenceTimelineOnTheManualClock) {
  TestWorld world;
  world.database.write("users/anna", {{"mnt", 100}, {"password", "pw"}});
  const int64_t started = world.clock.nowMs();
  AccountClient anna(world, "anna", true);
  ASSERT_EQ(anna->screen(), screen::kMainMenu);
  auto t = [&] { return world.database.peek("users/anna/oL/t").asInt(); };
  auto now = [&] { return world.clock.nowMs() / 1000; };
  const int64_t loaded = t();
  EXPECT_EQ(loaded, now());  // the profile load
  // The heartbeat runs every 15000 ms from the start-up (the connection check starts with the App).
  world.advance(started + 15000 - 1 - world.clock.nowMs());
  EXPECT_EQ(t(), loaded);
  world.advance(1);
  EXPECT_EQ(t(), now());  // heartbeat

  // Background: no heartbeat; back after 50 s: the pending 501 is cancelled, a fresh time at once.
  anna->app->stage.deactivate();
  const int64_t left = now();
  world.advance(50000);
  EXPECT_LE(t(), left);
  anna->app->stage.activate();
  world.advance(0);
  EXPECT_EQ(t(), now());
  world.advance(20000);
  EXPECT_NE(t(), 501);

  // Background for 61 s: 501; back after 149 s: fresh time; 151 s from the lobby: the room is left.
  anna->app->stage.deactivate();
  world.advance(61000);
  EXPECT_EQ(t(), 501);
  world.advance(88000);
  anna->app->stage.activate();
  world.advance(0);
  EXPECT_EQ(t(), now());

  // The connection is lost: the service writes 500.
  anna->db->dropConnection();
  world.advance(0);
  EXPECT_EQ(t(), 500);
}

// The profile load fills the app's one friends list; the login screen empties it, so the next
// user never sees the last one's friends.
TEST(AccountApp, TheFriendsListIsTheProfilesAndTheLoginScreenEmptiesIt) {
  TestWorld world;
  world.database.write("users/anna", {{"mnt", 100}, {"password", "pw"}, {"amici", "zeno,bruno,zeno"}});
  AccountClient anna(world, "anna", true);
  world.advance(0);
  EXPECT_EQ(anna->app->social().amici, (std::vector<std::string>{"bruno", "zeno"}));
  anna->app->gotoScreen(screen::kLogin);
  EXPECT_TRUE(anna->app->social().amici.empty());
}

TEST(AccountApp, MaintenanceAndVersionCovers) {
  TestWorld world;
  world.database.write("users/anna", {{"mnt", 100}});
  AccountClient anna(world, "anna", true);
  // The cover's coin, which the accounts name and the main menu hands out, spins while it shows.
  ui::SpinningCoin* coin = anna->app->currentScreen()->spinningCoin("isManutenzione");
  ASSERT_NE(coin, nullptr);
  EXPECT_EQ(anna->app->currentScreen()->spinningCoin("nessuna"), nullptr);
  world.database.write("man/v", "t");
  world.advance(0);
  EXPECT_TRUE(anna->shows("isManutenzione"));
  EXPECT_TRUE(coin->spinning());
  EXPECT_EQ(anna->msgBoxText(), "IL SISTEMA È IN MANUTENZIONE TEMPORANEA, ATTENDI QUALCHE ISTANTE");
  world.advance(5000);
  world.database.write("man/v", "n");
  world.advance(0);
  EXPECT_FALSE(anna->shows("isManutenzione"));
  EXPECT_FALSE(coin->spinning());
  EXPECT_EQ(anna->msgBoxText(), "IL SISTEMA È ONLINE! ARRASSATI RESPONSABILMENTE");
  world.advance(5000);
  world.database.write("versione/v", 25);
  world.advance(0);
  EXPECT_FALSE(anna->shows("isManutenzione"));
  world.database.write("versione/v", 26);
  world.advance(0);
  EXPECT_TRUE(anna->shows("isManutenzione"));
  EXPECT_EQ(anna->msgBoxText(), "È NECESSARIO AGGIORNARE L'APP!");
}

TEST(AccountApp, AStoredUserWithoutARecordIsSentBackToTheLogin) {
  TestWorld world;
  AccountClient ghost(world, "fantasma", true, /*registered=*/false);
  world.advance(100);
  EXPECT_EQ(ghost->screen(), screen::kLogin);
  EXPECT_EQ(ghost->msgBoxText(), "UTENTE NON TROVATO");
  EXPECT_FALSE(ghost->store.has("utente"));
}

TEST(AccountApp, TheWorldsClientsAreRegisteredAndLogInForReal) {
  TestWorld world;
  TestClient& bruno = world.addClient("bruno");
  ASSERT_EQ(bruno.screen(), screen::kMainMenu);
  EXPECT_EQ(world.database.peek("users/bruno/password").str().rfind("$argon2id$", 0), 0u);
  EXPECT_EQ(bruno.field("txtReputazione")->text(), "Novello");
  account::Accounts& accounts = bruno.app->accounts();
  EXPECT_TRUE(accounts.profile.loaded());
  EXPECT_EQ(accounts.profile.monete, 100);

  for (int i = 0; i < 4; ++i) ASSERT_TRUE(bruno.tap("sfn"));
  ASSERT_TRUE(bruno.tap("cmdLogout"));
  world.advance(100);
  ASSERT_EQ(bruno.screen(), screen::kLogin);
  ASSERT_TRUE(bruno.type("txtUtente", "bruno"));
  ASSERT_TRUE(bruno.type("txtPassword", ClientOptions{}.password));
  ASSERT_TRUE(bruno.tap("cmdLogin"));
  world.advance(100);
  EXPECT_EQ(bruno.screen(), screen::kMainMenu);
}

// What a logged-in player may do under the service's access rules: his own record, the others' inbox,
// friends and requests, his own ranking entry; never another player's coins or anyone's password,
// nor the operator nodes. Refused writes change nothing, also in the writer's own view.
TEST(AccountApp, APlayerMayWriteOnlyWhatIsHisAndReadsNoPassword) {
  TestWorld world;
  TestClient& anna = world.addClient("anna");
  TestClient& bruno = world.addClient("bruno");
  world.advance(100);
  ASSERT_EQ(anna.db->user(), "anna");
  std::optional<int64_t> coinsSeenByAnna;
  anna.db->subscribe("users/bruno/mnt", [&](const Snapshot& s) { coinsSeenByAnna = s.asInt(); });
  world.advance(0);

  struct Case {
    const char* path;
    nlohmann::json value;
    bool allowed;
  } cases[] = {
      {"users/anna/mnt", 250, true},
      {"users/bruno/mnt", 999, false},
      {"users/bruno/password", "presa", false},
      {"users/bruno/amici", "anna", true},
      {"users/bruno/richieste", "anna", true},
      {"classifica/anna/v", 10, true},
      {"classifica/bruno/v", 10, false},
      {"man/v", "t", false},
      {"versione/v", 99, false},
      {"stagione/v", "2099a", false},
  };
  for (const Case& c : cases) {
    const nlohmann::json before = world.database.peek(c.path).toJson();
    anna.db->set(c.path, c.value);
    world.advance(0);
    EXPECT_EQ(world.database.peek(c.path).toJson(), c.allowed ? c.value : before) << c.path;
  }
  EXPECT_EQ(coinsSeenByAnna, 100);  // the refused 999 was shown at once, then taken back
  // The inbox takes a message from anna; bruno's client handles it and clears the slot.
  anna.db->set("users/bruno/msg", "occupato,anna");
  world.advance(0);
  EXPECT_EQ(bruno.msgBoxText(), "ANNA STA GIOCANDO!");
  EXPECT_EQ(world.database.peek("users/bruno/msg").str(), "");

  std::optional<Snapshot> record, password;
  anna.db->get("users/bruno", [&](const Snapshot& s) { record = s; });
  anna.db->get("users/bruno/password", [&](const Snapshot& s) { password = s; });
  world.advance(0);
  ASSERT_TRUE(record && password);
  EXPECT_TRUE(record->hasChild("mnt"));
  EXPECT_FALSE(record->hasChild("password"));
  EXPECT_FALSE(password->exists());
  EXPECT_TRUE(world.database.peek("users/bruno/password").exists());

  // Logged out, the device writes nothing of the user's any more.
  bruno.db->logOut();
  bruno.db->set("users/bruno/mnt", 1);
  world.advance(0);
  EXPECT_EQ(world.database.peek("users/bruno/mnt").asInt(), 100);
}

// The device stays logged in across a restart of the app (its stored credential is bound to the
// user), so the main menu loads the profile; a device whose login is gone is sent to the login
// screen with the store cleared, instead of running with every write refused.
TEST(AccountApp, ARestartKeepsTheLoginAndALostLoginAsksForItAgain) {
  TestWorld world;
  TestClient& first = world.addClient("anna");
  world.advance(100);
  const std::string device = first.db->identity().device;
  first.app->stage.closing();
  world.advance(0);

  ClientOptions again;
  again.registered = false;
  again.signInDevice = device;
  TestClient& restarted = world.addClient("anna", again);
  world.advance(100);
  EXPECT_EQ(restarted.screen(), screen::kMainMenu);
  EXPECT_EQ(restarted.db->user(), "anna");
  EXPECT_TRUE(restarted.app->accounts().profile.loaded());

  ClientOptions otherDevice;
  otherDevice.registered = false;  // the store names anna, but this device never logged in
  TestClient& stranger = world.addClient("anna", otherDevice);
  world.advance(100);
  EXPECT_EQ(stranger.screen(), screen::kLogin);
  EXPECT_EQ(stranger.msgBoxText(), "ACCESSO SCADUTO: INSERISCI DI NUOVO USERNAME E PASSWORD");
  EXPECT_FALSE(stranger.store.has("utente"));
  EXPECT_EQ(world.database.peek("users/anna/mnt").asInt(), 100);
}

// The connection check starts with the App, not with the first tap that reaches the accounts:
// the first bandwidth test goes out 4000 ms after the start-up, on the login screen.
TEST(AccountApp, TheConnectionCheckStartsAtStartUp) {
  TestWorld world;
  AccountClient anna(world, "anna", false);
  ASSERT_EQ(anna->screen(), screen::kLogin);
  world.advance(4000);
  ASSERT_FALSE(anna->http.requests().empty());
  EXPECT_EQ(anna->http.requests().front().rfind("http://127.0.0.1:7420/speed/", 0), 0u);
}

// The indicator is above every screen: it follows the connection wherever the player is, and a
// screen entered while the connection is down shows it from the start.
TEST(AccountApp, TheNetworkIndicatorFollowsTheConnectionOnEveryScreen) {
  TestWorld world;
  TestClient& anna = world.addClient("anna");
  ASSERT_EQ(anna.screen(), screen::kMainMenu);
  for (int screenNumber : {screen::kMainMenu, screen::kRegole, screen::kStatistiche, screen::kLogin}) {
    SCOPED_TRACE(screenNumber);
    anna.app->gotoScreen(screenNumber);
    world.advance(0);
    EXPECT_FALSE(anna.shows("noConnesso"));
    anna.db->dropConnection();
    world.advance(0);
    EXPECT_TRUE(anna.shows("noConnesso"));
    anna.app->gotoScreen(screenNumber);
    EXPECT_TRUE(anna.shows("noConnesso")) << "entered while the connection is down";
    anna.db->restoreConnection();
    world.advance(0);
    EXPECT_FALSE(anna.shows("noConnesso"));
  }
}

// A client that starts without a connection shows the indicator from the start-up screen on.
TEST(AccountApp, TheNetworkIndicatorIsShownFromTheStartWhenOffline) {
  TestWorld world;
  ClientOptions options;
  options.loggedIn = false;
  options.start = false;
  TestClient& anna = world.addClient("anna", options);
  anna.db->dropConnection();
  anna.app->start();
  world.advance(0);
  EXPECT_TRUE(anna.shows("noConnesso"));
}

}  // namespace
}  // namespace tarvola::testing
