// Public venues as whole tables: the list and its empty state, the checks before joining in their
// order with the clean-up of stale entries, and rejoining with the previous points.
#include <gtest/gtest.h>

#include "tests/rooms_world.h"

namespace tarvola::testing {
namespace {

int righe(TestClient& c) {
  DisplayObject* content = ui::findDeep(c.app->stage.root(), "scrollerPub/_content");
  int n = 0;
  for (const auto& child : content->children()) n += child->name == "elPub" ? 1 : 0;
  return n;
}

TEST(RoomsVenues, TheListShowsTheVenuesAndOffersARoomWhenThereIsNone) {
  RoomsWorld w;
  TestClient& anna = w.giocatore("anna");
  w.premi(anna, "cmdPub", 300);
  EXPECT_EQ(righe(anna), 0);
  EXPECT_TRUE(anna.shows("lblNoLoc"));
  EXPECT_TRUE(anna.shows("cmdCreaStanza"));
  // Venues appear as they are published; an entry without players is not shown, one that cannot
  // be drawn is removed.
  w.world.database.write("pub/zeta", Json{{"pst", 5}, {"mod", 2}, {"max", 6}, {"g", 3}});
  w.world.database.write("pub/vuoto", Json{{"pst", 1}, {"mod", 1}, {"max", 8}, {"g", 0}});
  w.world.database.write("pub/rotto", Json{{"g", 2}});
  w.world.advance(100);
  EXPECT_EQ(righe(anna), 1);
  EXPECT_FALSE(anna.shows("lblNoLoc"));
  EXPECT_FALSE(anna.shows("cmdCreaStanza"));
  EXPECT_EQ(anna.field("elPub/txtLocale")->text(), "locale di zeta");
  EXPECT_EQ(anna.field("elPub/txtG")->text(), "3");
  EXPECT_EQ(anna.field("elPub/txtMax")->text(), "/6");
  EXPECT_EQ(w.frame(anna, "elPub/cmdModalita"), 2);
  EXPECT_EQ(w.frame(anna, "elPub/cmdPosta"), 3);
  EXPECT_TRUE(w.valore("pub/rotto").is_null());
  EXPECT_FALSE(w.valore("pub/vuoto").is_null());
  // The empty state's button creates a public room hosted by the user.
  w.world.database.write("pub/zeta", nullptr);
  w.world.advance(100);
  EXPECT_TRUE(anna.shows("cmdCreaStanza"));
  w.premi(anna, "cmdCreaStanza", 1000);
  EXPECT_EQ(anna.screen(), screen::kStanza);
  EXPECT_EQ(w.record("anna")["pub"], 2);
  EXPECT_EQ(w.valore("pub/anna/g"), 1);
  EXPECT_TRUE(anna.shows("cmdStartPartita"));
}

TEST(RoomsVenues, TheChecksBeforeJoiningInTheirOrder) {
  RoomsWorld w;
  auto t = w.tavolo({"anna", "bruno", "carla"});
  TestClient& anna = *t[0];
  TestClient& ugo = w.giocatore("ugo", 3);
  auto prova = [&](const std::string& atteso) {
    w.entraDalPub(ugo, "anna");
    EXPECT_EQ(ugo.msgBoxText(), atteso);
    EXPECT_EQ(ugo.screen(), screen::kPub);
    EXPECT_FALSE(w.record("anna")["pls"].contains("ugo"));
    w.world.advance(4500);
    w.premi(ugo, "cmdIndietro", 300);
  };
  // Full: kept in the list.
  w.premi(anna, "cmdMax", 300);
  for (int i = 0; i < 4; ++i) w.premi(anna, "cmdMax", 300);
  ASSERT_EQ(w.record("anna")["max"], 3);
  prova("IL LOCALE È PIENO");
  EXPECT_FALSE(w.valore("pub/anna").is_null());
  // Coins: stake 2 times the two other players already there.
  w.premi(anna, "cmdMax", 300);
  w.premi(anna, "cmdPosta", 300);
  prova("PER ACCEDERE A QUESTO LOCALE BISOGNA AVERE UN MINIMO DI 4 MONETE");
  // Not public any more (the entry lingered): removed.
  w.world.database.write("users/ugo/mnt", 100);
  w.world.database.write("stanza/anna/pub", 1);
  prova("IL LOCALE NON È PIÙ PUBBLICO");
  EXPECT_TRUE(w.valore("pub/anna").is_null());
  // Playing.
  w.world.database.write("stanza/anna/pub", 2);
  w.world.database.write("pub/anna", Json{{"pst", 2}, {"mod", 1}, {"max", 4}, {"g", 3}});
  w.world.database.write("stanza/anna/stato", "stPt");
  prova("I GIOCATORI DEL LOCALE STANNO GIOCANDO, IMPOSSIBILE ACCEDERE");
  EXPECT_FALSE(w.valore("pub/anna").is_null());
  // Closed (the record is gone, the entry lingers): removed.
  w.world.database.write("stanza/anna", nullptr);
  w.world.advance(500);
  w.world.database.write("pub/anna", Json{{"pst", 2}, {"mod", 1}, {"max", 4}, {"g", 3}});
  prova("IL LOCALE È CHIUSO");
  EXPECT_TRUE(w.valore("pub/anna").is_null());
}

TEST(RoomsVenues, AVenueWhoseHostIsOfflineIsRemovedByWhoeverTapsIt) {
  RoomsWorld w;
  auto t = w.tavolo({"anna", "bruno"});
  TestClient& ugo = w.giocatore("ugo");
  // anna's heartbeat stopped more than 30 s ago.
  w.world.database.write("users/anna/oL/t", w.world.clock.nowMs() / 1000 - 31);
  w.entraDalPub(ugo, "anna");
  EXPECT_EQ(ugo.msgBoxText(), "IL PROPRIETARIO DEL LOCALE È OFFLINE");
  EXPECT_TRUE(w.valore("pub/anna").is_null());
  EXPECT_EQ(righe(ugo), 0);
  EXPECT_FALSE(ugo.app->ui.loading.visible());
}

TEST(RoomsVenues, APlayerWhoComesBackGetsThePointsOfTheVenueBack) {
  RoomsWorld w;
  auto t = w.tavolo({"anna", "bruno", "carla"});
  // bruno's points after the games played here (as the host writes them after a game).
  w.world.database.write("stanza/anna/ptCum/bruno/ptg", 7);
  w.esci(*t[1]);
  ASSERT_FALSE(w.record("anna")["pls"].contains("bruno"));
  w.entraDalPub(*t[1], "anna");
  EXPECT_EQ(t[1]->screen(), screen::kStanza);
  EXPECT_EQ(w.record("anna")["ptCum"]["bruno"]["ptg"], 7);
  EXPECT_EQ(w.record("anna")["pls"]["bruno"]["pnt"], "no");
  EXPECT_EQ(w.riga(*t[0], "bruno"), 1);  // the entries in the database's order
}

}  // namespace
}  // namespace tarvola::testing
