// The accounts inside whole Apps (TestWorld): typed fields and taps on the real screens, the
// profile on the main menu, the lifecycle's presence writes, logout and the maintenance cover.
#include <gtest/gtest.h>

#include "account/app_account_service.h"
#include "account/password_hash.h"
#include "tests/account_fakes.h"
#include "tests/test_world.h"

namespace tarvola::testing {
namespace {

using account::AppAccountService;
using account::PasswordHashCost;

// A TestWorld client whose App runs the real accounts (the harness builds Apps with the
// stand-in; this rebuilds the App with AppAccountService before it starts).
struct AccountClient {
  AccountClient(TestWorld& world, const std::string& name, bool loggedIn) {
    ClientOptions options;
    options.start = false;
    options.loggedIn = loggedIn;
    c = &world.addClient(name, options);
    service = new AppAccountService({"http://127.0.0.1:7420", {}, PasswordHashCost::minimum()}, &http);
    c->app.reset();
    c->app = std::make_unique<App>(Services{c->loop, *c->db, c->store, c->headless, c->audio, c->haptics, c->ads,
                                            options.device, options.settings, [] { return 0.25; }, nullptr},
                                   std::unique_ptr<AccountService>(service));
    c->ads.attach(&c->app->stage);
    c->app->start();
    for (int i = 0; i < 100 && !c->app->signedIn; ++i) world.advance(100);
  }
  TestClient* operator->() { return c; }

  account::testing::FakeHttp http;  // declared before the App that uses it is built
  TestClient* c = nullptr;
  AppAccountService* service = nullptr;  // owned by the App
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
  AccountClient anna(world, "anna", true);
  ASSERT_EQ(anna->screen(), screen::kMainMenu);
  auto t = [&] { return world.database.peek("users/anna/oL/t").asInt(); };
  auto now = [&] { return world.clock.nowMs() / 1000; };
  EXPECT_EQ(t(), now());  // the profile load
  world.advance(15000);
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

TEST(AccountApp, MaintenanceAndVersionCovers) {
  TestWorld world;
  world.database.write("users/anna", {{"mnt", 100}});
  AccountClient anna(world, "anna", true);
  world.database.write("man/v", "t");
  world.advance(0);
  EXPECT_TRUE(anna->shows("isManutenzione"));
  EXPECT_EQ(anna->msgBoxText(), "IL SISTEMA È IN MANUTENZIONE TEMPORANEA, ATTENDI QUALCHE ISTANTE");
  world.advance(5000);
  world.database.write("man/v", "n");
  world.advance(0);
  EXPECT_FALSE(anna->shows("isManutenzione"));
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
  AccountClient ghost(world, "fantasma", true);
  world.advance(100);
  EXPECT_EQ(ghost->screen(), screen::kLogin);
  EXPECT_EQ(ghost->msgBoxText(), "UTENTE NON TROVATO");
  EXPECT_FALSE(ghost->store.has("utente"));
}

}  // namespace
}  // namespace tarvola::testing
