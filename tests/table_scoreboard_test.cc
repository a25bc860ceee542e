// The end-of-game scoreboard on the room screen of whole Apps: the room's scoreboard buttons show
// the last game and the totals, and the scoreboard's ready toggle is the lobby's.
#include <gtest/gtest.h>

#include "tests/rooms_world.h"

namespace tarvola::testing {
namespace {

// Feeds a hand-built game result straight into the rooms of running clients, then presses the
// room's buttons and reads back the scoreboard's text, so no hand has to be played. One fixed
// result serves both tests: its settlement sums to zero, and its totals equal that settlement. The
// first test compares rows of the last-game and totals views. The second presses the ready toggle
// and follows it into the shared record and the lobby's own button.
rooms::UltimaPartita liscio() {
  rooms::UltimaPartita r;
  r.tPt = "ls";
  r.tGiocatori = {"bruno", "carla", "dario", "anna"};
  r.sqB = {""};
  r.puntiPartita = {{"anna", 9}, {"bruno", 30}, {"carla", 12}, {"dario", 21}};
  r.resoconto = {{"anna", 1}, {"bruno", -3}, {"carla", 1}, {"dario", 1}};
  r.punteggiCumulativi = {{"anna", 1}, {"bruno", -3}, {"carla", 1}, {"dario", 1}};
  r.commentoFinale = "bruno ha perso il Liscio";
  r.posta = 2;
  r.resocontoLocale = 1;
  r.rispettoTotale = 42;
  return r;
}

// A missing field and a hidden one both read "-", so a test can check that a row or column is not
// on show without dereferencing null.
std::string riga(TestClient& c, int i, const char* campo) {
  TextField* f = c.field("scrollerPunteggi/_content/g" + std::to_string(i) + "/" + campo);
  return f && ui::isShown(f) ? f->text() : "-";
}

TEST(TableScoreboard, TheRoomsButtonsShowTheLastGameAndTheTotals) {
  RoomsWorld w;
  auto t = w.tavolo({"anna", "bruno", "carla", "dario"});
  TestClient& carla = *t[2];
  carla.app->rooms().partitaFinita(liscio());
  w.premi(carla, "cmdUltimaPartita", 300);
  // Stops the test if the panel stayed closed, since the field pointers below are dereferenced
  // unchecked.
  ASSERT_TRUE(carla.shows("finePartita"));
  EXPECT_EQ(carla.field("lblTitolo")->text(), "LOCALE");  // the room's own title stays under the panel
  EXPECT_EQ(carla.field("finePartita/intestazionePunteggi/lblTitolo")->text(), "FINE PARTITA");
  EXPECT_FALSE(carla.shows("punti"));      // a liscio: no sides
  EXPECT_TRUE(carla.shows("tavLiscio"));
  // Rows follow the order of tGiocatori, not the points: bruno comes first with -3 and 30. The
  // three arrays are parallel, one entry per row.
  const char* nomi[] = {"bruno", "carla", "dario", "anna"};
  const char* resoconti[] = {"-3", "+1", "+1", "+1"};
  const char* punti[] = {"30", "12", "21", "9"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(riga(carla, i, "txtUtente"), nomi[i]);
    EXPECT_EQ(riga(carla, i, "txtPunti"), resoconti[i]);
    EXPECT_EQ(riga(carla, i, "txtPuntiPartita"), punti[i]);
  }
  // Four players fill rows 0 to 3, so a fifth must not show.
  EXPECT_EQ(riga(carla, 4, "txtUtente"), "-");
  EXPECT_EQ(carla.field("txtCommento/txt")->text(), "bruno ha perso il Liscio");
  EXPECT_EQ(carla.field("txtRisp")->text(), "+2 DI RISPETTO");
  EXPECT_EQ(carla.field("txtRispTot")->text(), "RISPETTO TOTALE: 42");

  // The totals: highest first, plain numbers, the comment kept.
  w.premi(carla, "cmdChiudiPunteggi", 300);
  EXPECT_FALSE(carla.shows("finePartita"));
  w.premi(carla, "cmdTotali", 300);
  // The three players tied at 1 come in name order, although tGiocatori puts anna last.
  const char* ordine[] = {"anna", "carla", "dario", "bruno"};
  const char* totali[] = {"1", "1", "1", "-3"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(riga(carla, i, "txtUtente"), ordine[i]);
    EXPECT_EQ(riga(carla, i, "txtPuntiTotali"), totali[i]);
    EXPECT_EQ(riga(carla, i, "txtPuntiPartita"), "-");
  }
  EXPECT_EQ(carla.field("txtCommento/txt")->text(), "bruno ha perso il Liscio");
}

TEST(TableScoreboard, TheScoreboardsReadyToggleIsTheLobbysAndTheHostHasNone) {
  RoomsWorld w;
  auto t = w.tavolo({"anna", "bruno", "carla"});
  for (TestClient* c : t) c->app->rooms().partitaFinita(liscio());
  TestClient& anna = *t[0];
  TestClient& bruno = *t[1];
  w.premi(anna, "cmdUltimaPartita", 300);
  EXPECT_FALSE(anna.shows("comandiPunteggi/cmdPronto"));
  EXPECT_TRUE(anna.shows("cmdChiudiPunteggi"));

  w.premi(bruno, "cmdUltimaPartita", 300);
  // Frame 1 goes with "no" in the record and frame 2 with "si"; the two presses below go there and
  // back.
  ASSERT_EQ(w.frame(bruno, "comandiPunteggi/cmdPronto"), 1);
  w.premi(bruno, "comandiPunteggi/cmdPronto", 300);
  EXPECT_EQ(w.valore("stanza/anna/pls/bruno/pnt"), "si");
  EXPECT_EQ(w.frame(bruno, "comandiPunteggi/cmdPronto"), 2);
  EXPECT_EQ(w.frame(bruno, "cmdPronto"), 2);
  w.premi(bruno, "comandiPunteggi/cmdPronto", 300);
  EXPECT_EQ(w.valore("stanza/anna/pls/bruno/pnt"), "no");
  EXPECT_EQ(w.frame(bruno, "cmdPronto"), 1);
  // The Back key closes the panel first.
  EXPECT_TRUE(bruno.back());
  EXPECT_FALSE(bruno.shows("finePartita"));
  // Still on the room screen: the key closed the panel and went no further.
  EXPECT_EQ(bruno.screen(), screen::kStanza);
}

}  // namespace
}  // namespace tarvola::testing
