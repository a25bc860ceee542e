// The lobby as whole tables: a host and guests on one manual clock, each driven through its
// buttons; what every client shows and what the room record holds.
#include <gtest/gtest.h>

#include "tests/rooms_world.h"

namespace tarvola::testing {
namespace {

TEST(RoomsLobby, CreateJoinReadyAndEveryLobbyShowsTheSameRows) {
  RoomsWorld w;
  auto t = w.tavolo({"anna", "bruno", "carla"});
  TestClient& anna = *t[0];
  TestClient& bruno = *t[1];
  TestClient& carla = *t[2];
  // The record as the creation and the joins wrote it.
  const Json r = w.record("anna");
  EXPECT_EQ(r["stato"], "attesa");
  EXPECT_EQ(r["pub"], 2);
  EXPECT_EQ(r["mod"], 1);
  EXPECT_EQ(r["max"], 8);
  EXPECT_EQ(r["pst"], 1);
  EXPECT_EQ(r["pls"]["anna"]["pnt"], "si");
  EXPECT_EQ(r["pls"]["bruno"]["pnt"], "no");
  EXPECT_EQ(r["pls"]["bruno"]["mnt"], 100);
  EXPECT_EQ(r["pls"]["bruno"]["del"], "no");
  EXPECT_EQ(r["pls"]["bruno"]["msg"], " ");  // the touch, 700 ms after entering
  EXPECT_EQ(r["ptCum"]["anna"]["ptg"], "0");
  EXPECT_EQ(r["ptCum"]["carla"]["ptg"], 0);
  EXPECT_EQ(w.valore("pub/anna"), (Json{{"pst", 1}, {"mod", 1}, {"max", 8}, {"g", 3}}));
  for (TestClient* c : t) {
    SCOPED_TRACE(c->name);
    EXPECT_EQ(c->screen(), screen::kStanza);
    EXPECT_EQ(c->field("txtUtente")->text(), "ANNA");
    EXPECT_EQ(c->field("txtNGiocatori")->text(), "3 Giocatori");
    EXPECT_EQ(w.nomeRiga(*c, 0), "ANNA");
    EXPECT_EQ(w.nomeRiga(*c, 1), "BRUNO");
    EXPECT_EQ(w.nomeRiga(*c, 2), "CARLA");
    EXPECT_EQ(w.nomeRiga(*c, 3), "");
    EXPECT_EQ(c->field("g1/txtMonete")->text(), "100");
  }
  // Host and guest controls.
  EXPECT_TRUE(anna.shows("cmdStartPartita"));
  EXPECT_FALSE(anna.shows("cmdPronto"));
  EXPECT_TRUE(anna.shows("cmdModifica"));
  EXPECT_TRUE(bruno.shows("cmdPronto"));
  EXPECT_FALSE(bruno.shows("cmdStartPartita"));
  EXPECT_FALSE(bruno.shows("cmdModifica"));

  // The presence poll: every row online, the lamps follow the flags (host ready, guests not).
  w.world.advance(6000);
  EXPECT_EQ(w.lampada(carla, 0), 3);
  EXPECT_EQ(w.lampada(carla, 1), 2);
  EXPECT_EQ(w.frame(anna, "cmdStartPartita"), 1);
  // Both guests ready: every lobby shows it, and the host's start button is highlighted with the
  // turn vibration.
  const size_t pulses = anna.haptics.calls().size();
  w.pronto(bruno);
  EXPECT_EQ(w.frame(bruno, "cmdPronto"), 2);
  EXPECT_EQ(w.record("anna")["stato"], "pronto");
  EXPECT_EQ(w.lampada(anna, 1), 3);
  EXPECT_EQ(w.lampada(carla, 1), 3);
  EXPECT_EQ(w.frame(anna, "cmdStartPartita"), 1);
  w.pronto(carla);
  EXPECT_EQ(w.frame(anna, "cmdStartPartita"), 2);
  EXPECT_GT(anna.haptics.calls().size(), pulses);
  // And back.
  w.pronto(bruno);
  EXPECT_EQ(w.record("anna")["pls"]["bruno"]["pnt"], "no");
  EXPECT_EQ(w.lampada(carla, 1), 2);
  EXPECT_EQ(w.frame(bruno, "cmdPronto"), 1);
  EXPECT_EQ(w.frame(anna, "cmdStartPartita"), 1);
}

TEST(RoomsLobby, ModeAndStakeResetTheFlagsMaximumAndPublicityKeepThem) {
  RoomsWorld w;
  auto t = w.tavolo({"anna", "bruno", "carla"});
  TestClient& anna = *t[0];
  TestClient& bruno = *t[1];
  auto allReady = [&] {
    for (TestClient* g : {t[1], t[2]}) {
      if (w.frame(*g, "cmdPronto") == 1) w.pronto(*g);
    }
    ASSERT_EQ(w.record("anna")["pls"]["bruno"]["pnt"], "si");
    ASSERT_EQ(w.record("anna")["pls"]["carla"]["pnt"], "si");
  };
  struct Case {
    const char* button;
    bool resets;
    const char* key;
    Json value;
  };
  const Case cases[] = {
      {"cmdPosta", true, "pst", 2},   {"cmdPosta", true, "pst", 5},   {"cmdMax", false, "max", 7},
      {"cmdStanza", false, "pub", 1}, {"cmdStanza", false, "pub", 2}, {"cmdModalita", true, "mod", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.button) + " -> " + c.value.dump());
    allReady();
    w.premi(anna, c.button, 500);
    const Json r = w.record("anna");
    EXPECT_EQ(r[c.key], c.value);
    EXPECT_EQ(r["pls"]["anna"]["pnt"], "si");
    EXPECT_EQ(r["pls"]["bruno"]["pnt"], c.resets ? "no" : "si");
    EXPECT_EQ(r["pls"]["carla"]["pnt"], c.resets ? "no" : "si");
    EXPECT_EQ(w.frame(bruno, "cmdPronto"), c.resets ? 1 : 2);
    // The guests' buttons follow the record.
    EXPECT_EQ(w.frame(bruno, c.button), w.frame(anna, c.button));
    // The venue follows a public room, and goes when the room is made private.
    if (r["pub"] == 2) {
      EXPECT_EQ(w.valore("pub/anna/pst"), r["pst"]);
      EXPECT_EQ(w.valore("pub/anna/max"), r["max"]);
      EXPECT_EQ(w.valore("pub/anna/g"), 3);
    } else {
      EXPECT_TRUE(w.valore("pub/anna").is_null());
    }
  }
  // With three players the mode shows 1 whatever the record says.
  EXPECT_EQ(w.frame(anna, "cmdModalita"), 1);
  // A guest cannot change the settings.
  w.premi(bruno, "cmdPosta", 300);
  EXPECT_EQ(w.record("anna")["pst"], 5);
}

TEST(RoomsLobby, AReadyFlagCrossingTheHostsStakeChangeLosesToTheReset) {
  RoomsWorld w;
  auto t = w.tavolo({"anna", "bruno", "carla"});
  TestClient& anna = *t[0];
  TestClient& bruno = *t[1];
  // Both tap in the same instant: the host's reset and the guest's ready for the old stake.
  EXPECT_TRUE(anna.tap("cmdPosta"));
  EXPECT_TRUE(bruno.tap("cmdPronto"));
  w.world.advance(500);
  const Json r = w.record("anna");
  EXPECT_EQ(r["pst"], 2);
  EXPECT_EQ(r["pls"]["bruno"]["pnt"], "no");
  EXPECT_EQ(w.frame(bruno, "cmdPronto"), 1);
  // Confirming the new stake works.
  w.pronto(bruno);
  EXPECT_EQ(w.record("anna")["pls"]["bruno"]["pnt"], "si");
}

// The fifth member's arrival switches the room to the companion mode on its own, keeping every
// ready flag. A guest who taps ready while that switch is on its way (written by the host, not yet
// delivered to the guest) is ready for the room as it is: the flag sticks, and the toggle shows it.
TEST(RoomsLobby, AReadyFlagCrossingTheFifthArrivalSticks) {
  RoomsWorld w;
  auto t = w.tavolo({"anna", "bruno", "carla", "dario"});
  TestClient& anna = *t[0];
  TestClient& bruno = *t[1];
  TestClient& elena = w.giocatore("elena");
  bruno.db->setDeliveryDelayMs(200);
  w.entraDalPub(elena, "anna", 0);
  // Until the host has switched the room and the guest has not yet heard of it.
  for (int i = 0; i < 100 && w.record("anna")["mod"] != 2; ++i) w.world.advance(10);
  ASSERT_EQ(w.record("anna")["mod"], 2);
  ASSERT_EQ(w.frame(bruno, "cmdModalita"), 1);
  EXPECT_TRUE(bruno.tap("cmdPronto"));
  w.world.advance(1500);
  EXPECT_EQ(w.record("anna")["pls"]["bruno"]["pnt"], "si");
  EXPECT_EQ(w.frame(bruno, "cmdPronto"), 2);
  EXPECT_EQ(w.lampada(anna, w.riga(anna, "bruno")), 3);
}

TEST(RoomsLobby, EditModeKicksAGuestWhoSeesItAndIsRemovedAfterTwoSeconds) {
  RoomsWorld w;
  auto t = w.tavolo({"anna", "bruno", "carla"});
  TestClient& anna = *t[0];
  TestClient& bruno = *t[1];
  EXPECT_FALSE(anna.shows("g1/cmdElimina"));
  w.premi(anna, "cmdModifica", 200);
  EXPECT_EQ(w.frame(anna, "cmdModifica"), 2);
  EXPECT_FALSE(anna.shows("g0/cmdElimina"));  // never the host's own row
  EXPECT_TRUE(anna.shows("g1/cmdElimina"));
  EXPECT_TRUE(anna.shows("g2/cmdElimina"));
  EXPECT_TRUE(anna.tap("g1/cmdElimina"));
  w.world.advance(300);
  EXPECT_EQ(bruno.screen(), screen::kMainMenu);
  EXPECT_EQ(bruno.msgBoxText(), "SEI STATO ESPULSO DAL LOCALE!");
  EXPECT_TRUE(w.record("anna")["pls"].contains("bruno") == false);  // the guest removed itself
  w.world.advance(2000);
  EXPECT_FALSE(w.record("anna")["pls"].contains("bruno"));
  EXPECT_FALSE(anna.app->ui.loading.visible());
  EXPECT_EQ(w.riga(anna, "bruno"), -1);
  EXPECT_EQ(anna.field("txtNGiocatori")->text(), "2 Giocatori");
  // Edit mode off hides the kick buttons.
  w.premi(anna, "cmdModifica", 200);
  EXPECT_FALSE(anna.shows("g1/cmdElimina"));
}

TEST(RoomsLobby, LeavingAsksFirstAndTheHostClosingSendsTheGuestsHome) {
  RoomsWorld w;
  auto t = w.tavolo({"anna", "bruno", "carla"});
  TestClient& anna = *t[0];
  TestClient& bruno = *t[1];
  TestClient& carla = *t[2];
  // Staying keeps everything.
  w.premi(carla, "cmdIndietroStanza", 200);
  EXPECT_TRUE(carla.shows("confermaUscita"));
  w.premi(carla, "confermaUscita/cmdRimani", 200);
  EXPECT_FALSE(carla.shows("confermaUscita"));
  EXPECT_EQ(carla.screen(), screen::kStanza);
  // A guest leaves: the entry goes, everybody else redraws.
  w.esci(carla);
  EXPECT_EQ(carla.screen(), screen::kMainMenu);
  EXPECT_FALSE(w.record("anna")["pls"].contains("carla"));
  EXPECT_EQ(bruno.field("txtNGiocatori")->text(), "2 Giocatori");
  // The host closes the room: "locEnd", and a guest without a game played goes to the menu.
  w.esci(anna);
  EXPECT_EQ(anna.screen(), screen::kMainMenu);
  EXPECT_EQ(bruno.screen(), screen::kMainMenu);
  EXPECT_EQ(bruno.msgBoxText(), "IL LOCALE È STATO CHIUSO DAL PROPRIETARIO.");
  // The host's main menu removed the record and the venue.
  EXPECT_TRUE(w.record("anna").is_null());
  EXPECT_TRUE(w.valore("pub/anna").is_null());
}

TEST(RoomsLobby, AGuestOfARoomWithAGamePlayedKeepsTheScoresWhenTheHostCloses) {
  RoomsWorld w;
  auto t = w.tavolo({"anna", "bruno", "carla"});
  TestClient& bruno = *t[1];
  rooms::UltimaPartita ultima;
  ultima.resoconto = {{"anna", 1}, {"bruno", -1}, {"carla", 0}};
  ultima.Ch = "anna";
  ultima.tPt = "n";
  ultima.tGiocatori = {"anna", "bruno", "carla"};
  bruno.app->rooms().partitaFinita(ultima);
  w.esci(*t[0]);
  EXPECT_EQ(bruno.screen(), screen::kStanza);
  EXPECT_EQ(bruno.msgBoxText(), "IL LOCALE È STATO CHIUSO DAL PROPRIETARIO, PUOI SOLO CONSULTARE I PUNTEGGI.");
  EXPECT_TRUE(bruno.shows("locChiuso"));
  EXPECT_FALSE(bruno.shows("g0"));
  EXPECT_FALSE(bruno.shows("cmdPronto"));
  EXPECT_FALSE(bruno.app->rooms().inLobby());
  EXPECT_EQ(w.valore("users/bruno/oL/st"), "2");
  w.world.advance(4500);  // the message box closes
  w.premi(bruno, "cmdUltimaPartita", 200);
  EXPECT_TRUE(bruno.shows("finePartita"));
}

TEST(RoomsLobby, ThreeToTwoPublishesTheRoomAndFourToFiveSwitchesToTheCompanionMode) {
  RoomsWorld w;
  auto t = w.tavolo({"anna", "bruno", "carla", "dario"});
  TestClient& anna = *t[0];
  // 4 -> 5: mode 2 in the room and in the venue.
  ASSERT_EQ(w.record("anna")["mod"], 1);
  TestClient& elena = w.giocatore("elena");
  w.entraDalPub(elena, "anna");
  w.world.advance(500);
  EXPECT_EQ(w.record("anna")["mod"], 2);
  EXPECT_EQ(w.valore("pub/anna/mod"), 2);
  EXPECT_EQ(w.valore("pub/anna/g"), 5);
  EXPECT_EQ(w.frame(anna, "cmdModalita"), 2);
  EXPECT_EQ(w.frame(elena, "cmdModalita"), 2);
  // Back to three, private.
  w.esci(elena);
  w.esci(*t[3]);
  w.premi(anna, "cmdStanza", 500);
  ASSERT_EQ(w.record("anna")["pub"], 1);
  ASSERT_TRUE(w.valore("pub/anna").is_null());
  // 3 -> 2: published on its own.
  w.esci(*t[2]);
  EXPECT_EQ(w.record("anna")["pub"], 2);
  EXPECT_EQ(w.valore("pub/anna"), (Json{{"pst", 1}, {"mod", 1}, {"max", 8}, {"g", 2}}));
  EXPECT_EQ(w.frame(anna, "cmdStanza"), 2);
}

TEST(RoomsLobby, AnEntryWithoutCoinsIsExpelledByTheHost) {
  RoomsWorld w;
  auto t = w.tavolo({"anna", "bruno", "carla"});
  TestClient& anna = *t[0];
  w.world.database.write("stanza/anna/pls/zeta", Json{{"pnt", "no"}, {"del", "no"}});
  w.world.advance(100);
  EXPECT_EQ(anna.msgBoxText(), "ERRORE DURANTE L'INGRESSO NEL LOCALE DI ZETA");
  EXPECT_EQ(w.record("anna")["pls"]["zeta"]["del"], "si");
  w.world.advance(2100);
  EXPECT_FALSE(w.record("anna")["pls"].contains("zeta"));
  EXPECT_EQ(anna.field("txtNGiocatori")->text(), "3 Giocatori");
}

TEST(RoomsLobby, AnOfflinePlayersLampGoesDarkAndTheMainMenuClearsTheRoom) {
  RoomsWorld w;
  auto t = w.tavolo({"anna", "bruno", "carla"});
  TestClient& anna = *t[0];
  w.world.advance(6000);
  ASSERT_EQ(w.lampada(anna, 2), 2);
  // carla's heartbeat stops: 30 s later her lamp is dark on the next poll.
  w.world.database.write("users/carla/oL/t", 700);
  w.world.advance(5500);
  EXPECT_EQ(w.lampada(anna, 2), 1);
  // The host's main menu removes its room and venue.
  w.esci(anna);
  EXPECT_TRUE(w.record("anna").is_null());
  EXPECT_FALSE(anna.app->rooms().inLobby());
  EXPECT_EQ(anna.app->stanza, "");
}

}  // namespace
}  // namespace tarvola::testing
