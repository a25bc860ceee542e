// The scoreboard's two views of a result: the layouts, the rows' looks and signs, the totals
// sorted highest first with ties in their listed order, and the thirteen-row limit.
#include "game/scoreboard.h"

#include <gtest/gtest.h>

namespace tarvola::game {
namespace {

// The turn order starts with carla, unlike the maps' name order, so rows built from a map would
// fail the checks. Side A (carla, bruno) has 40 + 0 points and side B (anna, dario) 10 + 20, and
// the settlement sums to 0.
RisultatoPartita risultato(const std::string& tPt) {
  RisultatoPartita r;
  r.tPt = tPt;
  r.tGiocatori = {"carla", "anna", "bruno", "dario"};
  r.sqB = {"anna", "dario"};
  r.puntiA = 40;
  r.puntiB = 30;
  r.puntiPartita = {{"anna", 10}, {"bruno", 0}, {"carla", 40}, {"dario", 20}};
  r.resoconto = {{"anna", -1}, {"bruno", 0}, {"carla", 2}, {"dario", -1}};
  r.punteggiCumulativi = {{"anna", 0}, {"bruno", 4}, {"carla", -3}, {"dario", 4}};
  r.commentoFinale = "carla ha vinto";
  return r;
}

TEST(Scoreboard, TheLastGameShowsTheSidesExceptAfterALiscioOrAnAbandon) {
  struct Caso {
    const char* tPt;
    int layout;
    bool puntiVisibili;
  };
  // "ls" and "abb" share layout 2, but only the abandon hides the hand points, so the two columns
  // are checked separately.
  for (const Caso& c : {Caso{"n", 1, true}, Caso{"sl", 1, true}, Caso{"ls", 2, true}, Caso{"abb", 2, false}}) {
    SCOPED_TRACE(c.tPt);
    const VistaPunteggi v = mostraPunteggi(risultato(c.tPt));
    EXPECT_EQ(v.layout, c.layout);
    EXPECT_EQ(v.puntiA, c.layout == 1 ? 40 : 0);
    // An assertion, because the loop below indexes four rows and must not run on fewer.
    ASSERT_EQ(v.righe.size(), 4u);
    EXPECT_EQ(v.commento, "carla ha vinto");
    // In turn order, side B in the second look; signs on the settlement and the total, "0" bare.
    const char* nomi[] = {"carla", "anna", "bruno", "dario"};
    const int aspetti[] = {1, 2, 1, 2};
    const char* resoconti[] = {"+2", "-1", "0", "-1"};
    const char* totali[] = {"-3", "0", "+4", "+4"};
    const char* punti[] = {"40", "10", "0", "20"};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(v.righe[i].nome, nomi[i]);
      EXPECT_EQ(v.righe[i].aspetto, aspetti[i]);
      EXPECT_EQ(v.righe[i].resoconto, resoconti[i]);
      EXPECT_EQ(v.righe[i].totale, totali[i]);
      EXPECT_EQ(v.righe[i].puntiVisibili, c.puntiVisibili);
      // Hidden points must also have empty text, not just the flag; bruno's visible 0 still shows
      // as "0".
      EXPECT_EQ(v.righe[i].puntiPartita, c.puntiVisibili ? punti[i] : "");
    }
  }
}

TEST(Scoreboard, TheTotalsAreSortedHighestFirstAndEqualTotalsKeepTheirOrder) {
  RisultatoPartita r = risultato("n");
  // Three players tie on 5 and must stay in name order behind carla's 7. Here elena is not among
  // tGiocatori, yet she gets a row, because this view reads only the running totals.
  r.punteggiCumulativi = {{"anna", 5}, {"bruno", 5}, {"carla", 7}, {"dario", -2}, {"elena", 5}};
  const VistaPunteggi v = mostraPunteggiTotali(r);
  EXPECT_TRUE(v.totali);
  EXPECT_EQ(v.layout, 2);
  EXPECT_EQ(v.commento, "carla ha vinto");
  std::vector<std::pair<std::string, std::string>> righe;
  for (const auto& riga : v.righe) {
    righe.emplace_back(riga.nome, riga.totale);
    EXPECT_FALSE(riga.puntiVisibili);
    EXPECT_EQ(riga.resoconto, "");
    // Anna is on side B in the fixture, but the totals ignore sides and every row keeps the first
    // look.
    EXPECT_EQ(riga.aspetto, 1);
  }
  const std::vector<std::pair<std::string, std::string>> attese = {
      {"carla", "7"}, {"anna", "5"}, {"bruno", "5"}, {"elena", "5"}, {"dario", "-2"}};
  EXPECT_EQ(righe, attese);
}

TEST(Scoreboard, ThirteenRowsAtMostTheFirstThirteenNamesSortedAmongThemselves) {
  RisultatoPartita r = risultato("n");
  // The fixture's four names sort before "ga" and would otherwise take four of the thirteen rows.
  r.punteggiCumulativi.clear();
  // Names ga to go get totals 0 to 14. The cut keeps ga to gm, so gn (13) and go (14) are left out
  // although they are the highest; sorting before cutting would put go first.
  for (int i = 0; i < 15; ++i) r.punteggiCumulativi["g" + std::string(1, static_cast<char>('a' + i))] = i;
  const VistaPunteggi v = mostraPunteggiTotali(r);
  ASSERT_EQ(v.righe.size(), 13u);
  EXPECT_EQ(v.righe.front().nome, "gm");  // 12, the highest of the first thirteen
  EXPECT_EQ(v.righe.back().nome, "ga");
}

// The sign comes from the product: 3 × 5 gives "+15", −2 × 10 gives "-20", and a zero settlement
// stays a bare "0" whatever the stake.
TEST(Scoreboard, TheRespectLineCarriesTheSignedChangeInRespect) {
  EXPECT_EQ(testoRispetto(3, 5), "+15 DI RISPETTO");
  EXPECT_EQ(testoRispetto(-2, 10), "-20 DI RISPETTO");
  EXPECT_EQ(testoRispetto(0, 50), "0 DI RISPETTO");
}

}  // namespace
}  // namespace tarvola::game
