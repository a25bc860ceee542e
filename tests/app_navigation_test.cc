// Start-up, navigation and the Back key, through whole headless Apps.
#include <gtest/gtest.h>

#include "app/screen_view.h"
#include "headless/test_world.h"

namespace tarvola::testing {
namespace {

// Runs whole Apps in a TestWorld and steers them as a player would: tap finds a button by name,
// back sends the Back key and returns whether the App consumed it, and advance moves the clock on
// which sign-in, retries and animations wait. By default addClient starts the App with a stored
// user, so it lands on the main menu; loggedIn = false leads to the login instead, and start =
// false leaves the call of start to the test. The tests go from start-up through navigation to the
// login and main menu controls. What depends on the database or an animation needs an advance
// before it is checked, while a change of screen by a tap shows at once.
TEST(AppStartup, SignInWaitsOneSecondThenShowsTheLoginScreen) {
  TestWorld world;
  ClientOptions options;
  options.loggedIn = false;
  options.start = false;
  TestClient& c = world.addClient("anna", options);
  c.app->start();
  EXPECT_EQ(c.screen(), screen::kAvvio);
  ASSERT_NE(c.app->currentScreen(), nullptr) << "the start-up screen is shown under the overlay";
  EXPECT_EQ(c.app->currentScreen()->number(), screen::kAvvio);
  EXPECT_TRUE(c.shows("isLoading"));
  world.advance(999);
  EXPECT_EQ(c.screen(), screen::kAvvio);
  world.advance(1);
  // The wait ends at 1000 ms, but the sign-in's answer comes in a later turn, which advance(0)
  // runs.
  world.advance(0);
  EXPECT_EQ(c.screen(), screen::kLogin);
  EXPECT_FALSE(c.shows("isLoading"));
  EXPECT_EQ(c.msgBoxText(), "");
}

// Signing in before start removes the wait: the login screen is expected with no advance after
// start. That makes the order of the start-up steps matter, as the move could otherwise overtake
// the later ones.
TEST(AppStartup, AlreadySignedInMovesOnAtOnceAfterEveryStep) {
  TestWorld world;
  ClientOptions options;
  options.loggedIn = false;
  options.start = false;
  TestClient& c = world.addClient("anna", options);
  bool signedIn = false;
  c.db->signInAnonymously([&](bool ok) { signedIn = ok; });
  world.advance(0);
  ASSERT_TRUE(signedIn);
  c.app->start();
  EXPECT_EQ(c.screen(), screen::kLogin);
  // The last step (the layout offsets) ran before the move, and so did the adverts' step.
  EXPECT_EQ(c.ads.loadsStarted(), 2);
}

// The connection is cut before start, so no sign-in can succeed. The loading overlay gives up with
// a message within four seconds, but the retries go on behind it.
TEST(AppStartup, FailingSignInRetriesAndTheLoadingGuardSaysConnectionError) {
  TestWorld world;
  ClientOptions options;
  options.loggedIn = false;
  options.start = false;
  TestClient& c = world.addClient("anna", options);
  c.db->dropConnection();
  c.app->start();
  world.advance(4000);
  EXPECT_EQ(c.screen(), screen::kAvvio);
  EXPECT_FALSE(c.shows("isLoading"));
  EXPECT_EQ(c.msgBoxText(), "ERRORE DI CONNESSIONE");
  world.advance(20000);
  EXPECT_EQ(c.screen(), screen::kAvvio);  // retried every 2000 ms, without end
  c.db->restoreConnection();
  // One full retry interval, so a new attempt falls inside it wherever the last one fell.
  world.advance(2000);
  EXPECT_EQ(c.screen(), screen::kLogin);
}

// Defaults may fill only the keys that are missing. If a stored false were taken for a missing
// value, music the player had switched off would come back on at each start.
TEST(AppStartup, StoreDefaultsKeepAnExplicitFalse) {
  TestWorld world;
  ClientOptions options;
  options.store = {{"isMusica", false}};
  TestClient& c = world.addClient("anna", options);
  EXPECT_EQ(c.store.get("isMusica"), nlohmann::json(false));
  EXPECT_EQ(c.store.get("isSound"), nlohmann::json(true));
  EXPECT_EQ(c.store.get("isVibrazione"), nlohmann::json(true));
}

TEST(AppStartup, StoredUserSkipsTheLoginButTheBackKeyAndMessageTapsAreInstalled) {
  TestWorld world;
  TestClient& c = world.addClient("anna");
  ASSERT_EQ(c.screen(), screen::kMainMenu);
  EXPECT_EQ(c.app->utente, "anna");
  EXPECT_EQ(c.field("txtUtente")->text(), "ANNA");
  EXPECT_TRUE(c.back());  // the main menu asks before the game closes (app_desktop_test.cc)
  EXPECT_TRUE(c.shows("confermaChiusura"));
  EXPECT_TRUE(c.back());
  ASSERT_TRUE(c.tap("cmdRegole"));
  EXPECT_TRUE(c.back());
  EXPECT_EQ(c.screen(), screen::kMainMenu);
  c.app->msgBox("ciao");
  // Gives the message time to slide in before it is tapped; the next advance lets it leave, and
  // its text reads as empty only then.
  world.advance(600);
  ASSERT_TRUE(c.tap("_msgBox"));
  world.advance(500);
  EXPECT_EQ(c.msgBoxText(), "");
}

TEST(AppStartup, MainMenuRemovesTheRoomAndVenueOfAnEarlierRun) {
  TestWorld world;
  // Both entries must be in the database before addClient, which starts the App and with it the
  // removal.
  world.database.write("stanza/anna", {{"stato", "call"}});
  world.database.write("pub/anna", {{"n", 3}});
  TestClient& c = world.addClient("anna");
  world.advance(10);
  EXPECT_EQ(c.screen(), screen::kMainMenu);
  EXPECT_FALSE(world.database.peek("stanza/anna").exists());
  EXPECT_FALSE(world.database.peek("pub/anna").exists());
  EXPECT_EQ(world.database.peek("users/anna/oL/st").str(), "2");
  EXPECT_FALSE(c.app->appAppenaAperta);
}

// Every screen of the main menu, its back button and the Back key.
TEST(AppNavigation, EveryMainMenuButtonLeadsToItsScreenAndBack) {
  struct Case {
    const char* button;
    int screen;
    const char* back;
  };
  const Case cases[] = {
      {"cmdAmici", screen::kAmici, "cmdIndietro"},
      {"cmdStatistiche", screen::kStatistiche, "cmdIndietro"},
      {"cmdClassifica", screen::kClassifica, "cmdIndietro"},
      {"cmdPub", screen::kPub, "cmdIndietro"},
      {"cmdObiettivi", screen::kObiettivi, "cmdIndietro"},
      {"cmdMonete", screen::kMonete, "cmdIndietro"},
      {"cmdRegole", screen::kRegole, "cmdIndietro"},
  };
  TestWorld world;
  TestClient& c = world.addClient("anna");
  // Enters each screen twice, to leave it once by its own button and once by the Back key.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.button);
    ASSERT_TRUE(c.tap(k.button));
    EXPECT_EQ(c.screen(), k.screen);
    ASSERT_TRUE(c.tap(k.back));
    EXPECT_EQ(c.screen(), screen::kMainMenu);
    ASSERT_TRUE(c.tap(k.button));
    EXPECT_TRUE(c.back());
    EXPECT_EQ(c.screen(), screen::kMainMenu);
    world.advance(10);
  }
}

// The key and the room's back button both lead to the same question, and only cmdEsci leaves. The
// room is named after its creator, and that name must be empty again afterwards.
TEST(AppNavigation, TheRoomIsLeftThroughTheConfirmation) {
  TestWorld world;
  TestClient& c = world.addClient("anna");
  ASSERT_TRUE(c.tap("cmdCreaStanza"));
  EXPECT_EQ(c.screen(), screen::kStanza);
  EXPECT_EQ(c.app->stanza, "anna");
  EXPECT_EQ(c.field("txtUtente")->text(), "ANNA");
  EXPECT_TRUE(c.back());
  EXPECT_TRUE(c.shows("confermaUscita"));
  ASSERT_TRUE(c.tap("cmdRimani"));
  EXPECT_FALSE(c.shows("confermaUscita"));
  EXPECT_EQ(c.screen(), screen::kStanza);
  ASSERT_TRUE(c.tap("cmdIndietroStanza"));
  ASSERT_TRUE(c.tap("cmdEsci"));
  EXPECT_EQ(c.screen(), screen::kMainMenu);
  EXPECT_EQ(c.app->stanza, "");
}

TEST(AppNavigation, BackKeyClosesTheSettingsFirstAndStepsAsideForTheInvitationDialogs) {
  TestWorld world;
  TestClient& c = world.addClient("anna");
  ASSERT_TRUE(c.tap("cmdRegole"));
  c.app->fcmdImpostazioni();
  // With the settings open over the rules, one press closes only the panel; the screen beneath
  // changes on a later press.
  EXPECT_TRUE(c.back());
  EXPECT_FALSE(c.shows("_impostazioniTavolo"));
  EXPECT_EQ(c.screen(), screen::kRegole);
  // While an invitation shows, the key is the platform's.
  DisplayObject* invito = c.find("_invitoRicevuto");
  ASSERT_NE(invito, nullptr);
  // The dialog is already in the tree, hidden, so find reaches it and showing it by hand is
  // enough; no invitation has to be sent.
  invito->visible = true;
  EXPECT_FALSE(c.back());
  EXPECT_EQ(c.screen(), screen::kRegole);
  invito->visible = false;
  EXPECT_TRUE(c.back());
  EXPECT_EQ(c.screen(), screen::kMainMenu);
}

TEST(AppNavigation, TableBackHidesTheFirstVisiblePanelOnly) {
  TestWorld world;
  TestClient& c = world.addClient("anna");
  c.app->gotoScreen(screen::tavoloPer(5));
  auto& root = c.app->currentScreen()->root();
  // An empty clip stands in for the end-of-game panel: its name and visibility are enough for the
  // Back key to hide it. It comes before the chat in the order, so the first press must leave the
  // chat open.
  auto fine = std::make_shared<Clip>("finePartita");
  root.addChild(fine);
  DisplayObject* chat = c.find("_msg");  // the table chat's panel
  ASSERT_NE(chat, nullptr);
  chat->visible = true;
  EXPECT_TRUE(c.back());
  EXPECT_FALSE(fine->visible);
  EXPECT_TRUE(chat->visible);
  EXPECT_TRUE(c.back());
  EXPECT_FALSE(chat->visible);
  EXPECT_TRUE(c.back());  // nothing left to hide: consumed, nothing happens
  EXPECT_EQ(c.screen(), 17);
}

TEST(AppNavigation, EveryScreenNumberHasItsScreenAndOthersAreRefused) {
  TestWorld world;
  TestClient& c = world.addClient("anna");
  c.store.remove("utente");  // the login screen would go on to the main menu
  for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 14, 15, 16, 17, 18, 19, 20}) {
    c.app->gotoScreen(n);
    EXPECT_EQ(c.screen(), n);
    ASSERT_NE(c.app->currentScreen(), nullptr);
    // Checks the screen object as well as the App's number, since the two could drift apart if one
    // were changed without the other.
    EXPECT_EQ(c.app->currentScreen()->number(), n);
  }
  // 10 and 13 are gaps in the numbering, 21 and -1 lie outside it. A refused number changes
  // nothing, so the App stays on 20, the last screen of the loop above.
  for (int bad : {10, 13, 21, -1}) {
    c.app->gotoScreen(bad);
    EXPECT_EQ(c.screen(), 20);
  }
}

TEST(AppLogin, FieldsAreRestrictedAndTheTestAccountsAppearAtTheFourthLogoTap) {
  TestWorld world;
  ClientOptions options;
  options.loggedIn = false;
  // Fills only the third account; the index matches the digit in the button's name, so cmdTest2
  // has to type exactly this pair.
  options.settings.testAccounts[2] = {"prova2", "segreta"};
  TestClient& c = world.addClient("anna", options);
  ASSERT_EQ(c.screen(), screen::kLogin);
  ASSERT_TRUE(c.type("txtUtente", "Anna Rossi!-@"));
  // Capitals are lowered and the other signs dropped, but the space stays; the registration field
  // below treats MARIO_99 the same way and gives mario99.
  EXPECT_EQ(c.field("txtUtente")->text(), "anna rossi");
  for (int i = 1; i <= 3; ++i) ASSERT_TRUE(c.tap("logo"));
  EXPECT_FALSE(c.shows("cmdTest2"));
  ASSERT_TRUE(c.tap("logo"));
  EXPECT_TRUE(c.shows("cmdTest0"));
  ASSERT_TRUE(c.tap("cmdTest2"));
  EXPECT_EQ(c.field("txtUtente")->text(), "prova2");
  EXPECT_EQ(c.field("txtPassword")->text(), "segreta");
  // The accounts answer with a message: nobody has registered that name.
  ASSERT_TRUE(c.tap("cmdLogin"));
  // The name is looked up in the database, so the answer arrives only once the clock has moved.
  world.advance(100);
  EXPECT_EQ(c.msgBoxText(), "UTENTE NON TROVATO");
  ASSERT_TRUE(c.tap("cmdRegistrazione"));
  EXPECT_EQ(c.screen(), screen::kRegistrazione);
  ASSERT_TRUE(c.type("txtUtente", "MARIO_99"));
  EXPECT_EQ(c.field("txtUtente")->text(), "mario99");
  ASSERT_TRUE(c.tap("cmdAccedi"));
  EXPECT_EQ(c.screen(), screen::kLogin);
  // The login screen comes back with an empty field, although prova2 was typed there before.
  EXPECT_EQ(c.field("txtUtente")->text(), "");
}

TEST(AppMainMenu, DeveloperControlsAndLogout) {
  TestWorld world;
  TestClient& c = world.addClient("anna");
  EXPECT_FALSE(c.shows("cmdLogout"));
  for (int i = 1; i <= 3; ++i) ASSERT_TRUE(c.tap("sfn"));
  EXPECT_FALSE(c.shows("cmdTest"));
  // The fourth tap on the same object reveals the developer buttons; three must leave them hidden.
  ASSERT_TRUE(c.tap("sfn"));
  EXPECT_TRUE(c.shows("cmdLogout"));
  ASSERT_TRUE(c.tap("cmdTest"));
  EXPECT_TRUE(c.app->_test);
  EXPECT_EQ(static_cast<TextField*>(c.find("cmdTest/txt"))->text(), "TEST: SI");
  ASSERT_TRUE(c.tap("cmdTest"));
  EXPECT_EQ(static_cast<TextField*>(c.find("cmdTest/txt"))->text(), "TEST: NO");
  // Stored here so that logout has a penalty to remove along with the user and the settings.
  c.store.set("penalita", 40);
  ASSERT_TRUE(c.tap("cmdLogout"));
  EXPECT_EQ(c.screen(), screen::kLogin);
  EXPECT_FALSE(c.store.has("utente"));
  EXPECT_FALSE(c.store.has("penalita"));
  EXPECT_FALSE(c.store.has("isSound"));  // the settings read as off until the next start
  EXPECT_EQ(c.app->utente, "");
  EXPECT_FALSE(c.app->_test);
}

}  // namespace
}  // namespace tarvola::testing
