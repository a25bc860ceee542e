/*
 * Checks the hand-end counters, the key table, the respect update and the objective levels. The
 * main test is a table of hands, each applied to fresh counters and compared with the exact list
 * of keys expected back, so both a missing and a misplaced key fail.
 */
#include "game/rules/counters.h"

#include <gtest/gtest.h>

namespace tarvola::rules {
namespace {

// The defaults keep the side conditions off: 10 points rule out a cappotto and base = false leaves
// `nb` alone, so a case must ask for either one.
EsitoMano esito(std::map<std::string, int> r, int puntiB = 10, bool base = false) {
  EsitoMano e;
  e.resoconto = std::move(r);
  e.puntiB = puntiB;
  e.nonSiEFattoLaBase = base;
  return e;
}

using K = std::vector<std::string>;

TEST(Counters, HandEndTable) {
  struct Caso {
    const char* nome;
    std::string tPt, utente, Ch, cmp;
    EsitoMano e;
    K chiavi;
  };
  // The user's seat decides which triples move. In the won sola, "c" is both user and caller with
  // +8, giving "w", "sw", "scw" and "cw", while the defender's case stops at "sw".
  std::vector<Caso> casi = {
      {"plain call, defender gains", "n", "d", "c", "", esito({{"d", 1}, {"c", -3}}), {"w"}},
      {"plain call, caller gains", "n", "c", "c", "", esito({{"d", -1}, {"c", 3}}), {"w", "cw"}},
      {"plain call, caller draws", "n", "c", "c", "", esito({{"c", 0}}), {"p", "cp"}},
      {"liscio loss", "ls", "d", "", "", esito({{"d", -3}}, 0), {"l", "ll"}},
      {"lost sola: the defender's sw grows", "sl", "d", "c", "", esito({{"d", 2}, {"c", -8}}), {"w", "sw"}},
      {"won sola as caller", "sl", "c", "c", "", esito({{"c", 8}}), {"w", "sw", "scw", "cw"}},
      {"colonna as caller lost", "cl", "c", "c", "", esito({{"c", -12}}), {"l", "cll", "clcl", "cl"}},
      {"chi vuole drawn", "css", "d", "c", "", esito({{"d", 0}}), {"p", "csp"}},
      {"chi vuole as caller won", "css", "c", "c", "", esito({{"c", 16}}), {"w", "csw", "cscw", "cw"}},
      {"no base: nb on every client", "n", "d", "c", "", esito({{"d", 2}}, 10, true), {"w", "nb"}},
      {"cappotto, caller", "n", "c", "c", "p", esito({{"c", 4}}, 0), {"w", "cw", "capp"}},
      {"cappotto, partner", "n", "p", "c", "p", esito({{"p", 2}}, 0), {"w", "capp"}},
      {"cappotto, defender loses: nothing", "n", "d", "c", "p", esito({{"d", -2}}, 0), {"l"}},
      {"liscio with puntiB 0 is no cappotto", "ls", "c", "c", "", esito({{"c", 1}}, 0), {"w", "lw", "cw"}},
  };
  for (const auto& c : casi) {
    Statistiche s;
    auto chiavi = aggiornaStatistiche(s, c.e, c.tPt, c.utente, c.Ch, c.cmp);
    EXPECT_EQ(chiavi, c.chiavi) << c.nome;
    // Counters start at zero, so a value of 1 also shows that no key was counted twice.
    for (const auto& k : c.chiavi) EXPECT_EQ(*campoStatistica(s, k), 1) << c.nome << " " << k;
    EXPECT_EQ(s.pTot, 1) << c.nome;
    EXPECT_EQ(s.risp, 0) << c.nome;
  }
}

TEST(Counters, RespectAndKeys) {
  Statistiche s;
  aggiornaRispetto(s, -3, 5);
  EXPECT_EQ(s.risp, -15);
  EXPECT_EQ(chiaviStatistiche().size(), 34u);
  EXPECT_STREQ(chiaviStatistiche().front().chiave, "w");
  EXPECT_STREQ(chiaviStatistiche().back().chiave, "risp");
  // Compares addresses, because callers write through the returned pointer.
  EXPECT_EQ(campoStatistica(s, "w"), &s.pVinte);
  EXPECT_EQ(campoStatistica(s, "zz"), nullptr);
}

TEST(Objectives, Levels) {
  const std::array<int, 4> t = {400, 1000, 2000, 4000};
  // The values sit on a threshold and just above it, such as 1000 and 1001, to pin down which side
  // the bound belongs to.
  struct { int v, livello, obiettivo; const char* testo; } casi[] = {
      {0, 0, 400, "0 / 400"},       {400, 0, 400, "400 / 400"},     {401, 1, 1000, "401 / 1000"},
      {1000, 1, 1000, "1000 / 1000"}, {1001, 2, 2000, "1001 / 2000"}, {2001, 3, 4000, "2001 / 4000"},
      {4000, 3, 4000, "4000 / 4000"}, {4001, 4, 4000, "4001 / 4000"},
  };
  for (auto c : casi) {
    auto l = livelloObiettivo(c.v, t);
    EXPECT_EQ(l.livello, c.livello) << c.v;
    EXPECT_EQ(l.obiettivo, c.obiettivo) << c.v;
    EXPECT_EQ(l.testo, c.testo);
  }
}

TEST(Objectives, NineRows) {
  ASSERT_EQ(obiettivi().size(), 9u);
  Statistiche s;
  s.pVinte = 3;
  s.pPerse = 2;
  // Set by hand, since valoreObiettivo only reads the total. The distinct values 5, 3 and 7 show
  // that each row reads its own counter.
  s.pTot = 5;
  s.str = 7;
  EXPECT_EQ(valoreObiettivo(s, obiettivi()[0]), 5);
  EXPECT_EQ(valoreObiettivo(s, obiettivi()[1]), 3);
  EXPECT_EQ(valoreObiettivo(s, obiettivi()[8]), 7);
  EXPECT_EQ(obiettivi()[7].soglie, (std::array<int, 4>{20, 50, 100, 200}));
}

}  // namespace
}  // namespace tarvola::rules
