// Starting a game as whole tables: the host's three refusals, the five-second handshake that moves
// every member to the table, and the countdown abandoned when players leave.
#include <gtest/gtest.h>

#include "tests/rooms_world.h"

namespace tarvola::testing {
namespace {

void tuttiPronti(RoomsWorld& w, const std::vector<TestClient*>& t) {
  for (size_t i = 1; i < t.size(); ++i) {
    if (w.frame(*t[i], "cmdPronto") == 1) w.pronto(*t[i]);
  }
  w.world.advance(6000);  // every lamp polled online
}

TEST(RoomsStart, TheThreeRefusalsTellEverybodyWhy) {
  // Too few players: the record is not touched.
  {
    RoomsWorld w;
    auto t = w.tavolo({"anna", "bruno"});
    tuttiPronti(w, t);
    w.premi(*t[0], "cmdStartPartita", 300);
    EXPECT_EQ(t[0]->msgBoxText(), "SERVONO ALMENO 3 GIOCATORI PER INIZIARE UNA PARTITA!");
    EXPECT_EQ(w.record("anna")["stato"], "pronto");
    EXPECT_FALSE(w.record("anna").contains("init"));
  }
  // Not every player ready: "noPnt", and the guest who is not ready is told.
  {
    RoomsWorld w;
    auto t = w.tavolo({"anna", "bruno", "carla"});
    w.pronto(*t[1]);
    w.world.advance(6000);
    w.premi(*t[0], "cmdStartPartita", 300);
    EXPECT_EQ(t[0]->msgBoxText(), "NON TUTTI I GIOCATORI SONO PRONTI.");
    EXPECT_EQ(w.record("anna")["stato"], "noPnt");
    EXPECT_EQ(t[2]->msgBoxText(),
              "IL PROPRIETARIO DEL LOCALE NON RIESCE AD AVVIARE LA PARTITA,\nIMPOSTA IL TUO STATO SU PRONTO!");
    EXPECT_EQ(t[1]->msgBoxText(), "");  // ready: no notice
  }
  // Coins: with stake 5 and four players everybody needs 15.
  {
    RoomsWorld w;
    auto t = w.tavolo({"anna", "bruno", "carla", "dario"});
    w.premi(*t[0], "cmdPosta", 300);
    w.premi(*t[0], "cmdPosta", 300);
    ASSERT_EQ(w.record("anna")["pst"], 5);
    // dario has 15 coins: enough; carla 14: not.
    w.world.database.write("users/dario/mnt", 15);
    w.world.database.write("users/carla/mnt", 14);
    tuttiPronti(w, t);
    ASSERT_EQ(t[0]->field("g2/txtMonete")->text(), "14");
    w.premi(*t[0], "cmdStartPartita", 300);
    const std::string noMnt = "NON TUTTI I GIOCATORI HANNO 15 MONETE PER GIOCARE CON IL COSTO PARTITA SELEZIONATO";
    EXPECT_EQ(t[0]->msgBoxText(), noMnt);
    EXPECT_EQ(w.record("anna")["stato"], "noMnt");
    EXPECT_EQ(t[1]->msgBoxText(), noMnt);
    EXPECT_FALSE(w.record("anna").contains("init"));
    // With 15 the start goes ahead.
    w.world.database.write("users/carla/mnt", 15);
    w.world.advance(4500);
    w.premi(*t[0], "cmdStartPartita", 300);
    EXPECT_EQ(w.record("anna")["init"], "w");
  }
}

TEST(RoomsStart, TheHandshakeMovesEveryMemberToTheTableWithTheStartRecord) {
  RoomsWorld w;
  auto t = w.tavolo({"anna", "bruno", "carla", "dario"});
  tuttiPronti(w, t);
  TestClient& anna = *t[0];
  w.premi(anna, "cmdStartPartita", 300);
  // The countdown: every client shows the start overlay and hides its lobby controls; the venue
  // is gone and the room private.
  Json r = w.record("anna");
  EXPECT_EQ(r["init"], "w");
  EXPECT_EQ(r["pub"], 1);
  EXPECT_TRUE(w.valore("pub/anna").is_null());
  for (TestClient* c : t) {
    SCOPED_TRACE(c->name);
    EXPECT_TRUE(c->shows("starting"));
    EXPECT_TRUE(c->app->rooms().laPartitaStaCominciando);
    EXPECT_FALSE(c->shows("cmdIndietroStanza"));
    EXPECT_FALSE(c->shows("cmdPronto"));
    EXPECT_FALSE(c->shows("cmdStartPartita"));
    EXPECT_FALSE(c->shows("cmdAggiungiAmicoInPartita"));
    EXPECT_FALSE(c->shows("cmdMsg"));
  }
  // A second tap during the countdown does nothing (the button is hidden).
  EXPECT_FALSE(anna.tap("cmdStartPartita"));
  w.world.advance(4600);
  for (TestClient* c : t) EXPECT_EQ(c->screen(), screen::kStanza) << c->name;
  w.world.advance(500);
  r = w.record("anna");
  EXPECT_EQ(r["stato"], "call");  // the host dealt right after its "start"
  EXPECT_EQ(r["init"], "s");
  EXPECT_EQ(r["ord"], (Json{"anna", "bruno", "carla", "dario"}));
  EXPECT_EQ(r["dM"], "anna");  // the first game: the first player speaks first
  EXPECT_EQ(r["Pr"], "anna");
  EXPECT_EQ(r["PrP"], "anna");
  EXPECT_EQ(r["isCmp"], "no");
  EXPECT_EQ(r["tPt"], "n");
  EXPECT_EQ(r["m"], "");
  ASSERT_TRUE(r["id"].is_number_integer());
  const int id = r["id"];
  EXPECT_GE(id, 0);
  EXPECT_LE(id, 999);
  EXPECT_EQ(anna.app->rooms().prossimoPrimoAPensare, "anna");
  EXPECT_EQ(anna.app->rooms().prossimoPrimoAPensare2, "bruno");
  // Every client is at the table for four, follows the game's record and left the lobby.
  for (TestClient* c : t) {
    SCOPED_TRACE(c->name);
    EXPECT_EQ(c->screen(), screen::tavoloPer(4));
    ASSERT_TRUE(c->app->tavolo.partenza().has_value());
    EXPECT_EQ(c->app->tavolo.partenza()->idPartita, id);
    EXPECT_EQ(c->app->tavolo.partenza()->ord, (std::vector<std::string>{"anna", "bruno", "carla", "dario"}));
    EXPECT_EQ(c->app->tavolo.partenza()->host, c == &anna);
    ASSERT_TRUE(c->app->tavolo.record().has_value());
    EXPECT_EQ(c->app->tavolo.record()->stato, "call");
    EXPECT_FALSE(c->app->rooms().inLobby());
    EXPECT_EQ(c->app->stanza, "anna");
  }
}

TEST(RoomsStart, TheCountdownIsAbandonedWhenPlayersLeaveAndTheRoomOpensAgain) {
  RoomsWorld w;
  auto t = w.tavolo({"anna", "bruno", "carla"});
  tuttiPronti(w, t);
  TestClient& anna = *t[0];
  w.premi(anna, "cmdStartPartita", 300);
  ASSERT_EQ(w.record("anna")["init"], "w");
  // carla's app is closed during the countdown: her entry goes (as the away rule removes it).
  w.world.database.write("stanza/anna/pls/carla", nullptr);
  w.world.advance(5000);
  Json r = w.record("anna");
  EXPECT_EQ(r["stato"], "ripr");
  // The room is a lobby again: no start marker, public as before.
  EXPECT_FALSE(r.contains("init"));
  EXPECT_EQ(r["pub"], 2);
  EXPECT_EQ(w.valore("pub/anna/g"), 2);
  EXPECT_EQ(anna.msgBoxText(), "SERVONO ALMENO 3 GIOCATORI PER INIZIARE UNA PARTITA!");
  for (TestClient* c : {t[0], t[1]}) {
    SCOPED_TRACE(c->name);
    EXPECT_EQ(c->screen(), screen::kStanza);
    EXPECT_FALSE(c->shows("starting"));
    EXPECT_FALSE(c->app->rooms().laPartitaStaCominciando);
    EXPECT_TRUE(c->shows("cmdIndietroStanza"));
    EXPECT_TRUE(c->shows("cmdMsg"));
    EXPECT_TRUE(c->shows("cmdAggiungiAmicoInPartita"));
  }
  EXPECT_TRUE(anna.shows("cmdStartPartita"));
  EXPECT_TRUE(anna.shows("cmdModifica"));
  EXPECT_TRUE(t[1]->shows("cmdPronto"));
  // The host may change the settings again, and a newcomer may join.
  w.world.advance(4500);
  w.premi(anna, "cmdMax", 300);
  EXPECT_EQ(w.record("anna")["max"], 7);
  TestClient& dario = w.giocatore("dario");
  w.entraDalPub(dario, "anna");
  EXPECT_EQ(dario.screen(), screen::kStanza);
  EXPECT_TRUE(w.record("anna")["pls"].contains("dario"));
}

TEST(RoomsStart, AMemberWhoArrivesDuringTheCountdownSendsEverybodyBackToTheLobby) {
  RoomsWorld w;
  auto t = w.tavolo({"anna", "bruno", "carla"});
  tuttiPronti(w, t);
  w.premi(*t[0], "cmdStartPartita", 300);
  // An entry written by a join that read the room before the announce.
  w.world.database.write("stanza/anna/pls/dario",
                         Json{{"cMan", ""}, {"del", "no"}, {"cPrs", ""}, {"cG", ""}, {"msg", ""}, {"pnt", "no"}, {"mnt", 100}});
  w.world.advance(5000);
  EXPECT_EQ(w.record("anna")["stato"], "ripr");
  EXPECT_EQ(t[0]->msgBoxText(), "NON TUTTI I GIOCATORI SONO PRONTI.");
  for (TestClient* c : t) EXPECT_EQ(c->screen(), screen::kStanza) << c->name;
}

TEST(RoomsStart, EightPlayersPlayTheCompanionMode) {
  RoomsWorld w;
  auto t = w.tavolo({"anna", "bruno", "carla", "dario", "elena", "fabio", "gina", "ugo"});
  EXPECT_EQ(t[7]->field("txtNGiocatori")->text(), "8 Giocatori");
  tuttiPronti(w, t);
  w.premi(*t[0], "cmdStartPartita", 5500);
  EXPECT_EQ(w.record("anna")["isCmp"], "si");
  for (TestClient* c : t) EXPECT_EQ(c->screen(), screen::tavoloPer(8)) << c->name;
}

TEST(RoomsStart, TheScoreboardButtonsSayNoGameWasPlayed) {
  RoomsWorld w;
  auto t = w.tavolo({"anna", "bruno"});
  for (const char* b : {"cmdUltimaPartita", "cmdTotali"}) {
    w.premi(*t[1], b, 200);
    EXPECT_EQ(t[1]->msgBoxText(), "NON È STATA DISPUTATA ALCUNA PARTITA");
    EXPECT_FALSE(t[1]->shows("finePartita"));
    w.world.advance(4500);
  }
}

}  // namespace
}  // namespace tarvola::testing
