/*
 * Checks the deal at three depths: the size table on its own, exact cards dealt from the
 * unshuffled canonical deck, and structural rules over seeded shuffles for the supported player
 * counts and modes. The fixed deck lets expected cards be worked out by position, while the seeded
 * runs compare each hand with the deck returned beside it. The last test covers re-deals.
 */
#include "game/rules/deal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "game/rules/test_players.h"

namespace tarvola::rules {
namespace {

// One expected row of the size table: the inputs n and isCmp, then the sizes, removals and message
// they must give.
struct CasoDim {
  int n;
  bool isCmp;
  int k, m;
  Carte tolte;
  std::string messaggio;
};

TEST(Deal, SizesTable) {
  std::vector<CasoDim> casi = {
      {3, false, 12, 4, {}, ""},
      {4, false, 9, 4, {}, ""},
      {5, false, 7, 5, {}, ""},
      {6, false, 6, 4, {}, ""},
      {7, false, 5, 5, {}, ""},
      {5, true, 8, 0, {}, ""},
      {6, true, 6, 0, {"0c", "0d", "0s", "0b"}, "Nel mazzo mancano tutti i due"},
      {7, true, 5, 0, {"0c", "0d", "0s", "0b", "1b"}, "Nel mazzo mancano tutti i due e il tre di mazze"},
      {8, true, 5, 0, {}, ""},
  };
  for (const auto& c : casi) {
    auto d = dimensioniMano(c.n, c.isCmp);
    ASSERT_TRUE(d) << c.n;
    EXPECT_EQ(d->k, c.k) << c.n;
    EXPECT_EQ(d->m, c.m) << c.n;
    EXPECT_EQ(d->tolte, c.tolte) << c.n;
    EXPECT_EQ(d->messaggio, c.messaggio) << c.n;
    // Hands plus monte must use up what remains of the deck, for example 6 * 6 + 0 = 40 - 4.
    EXPECT_EQ(c.n * d->k + d->m, 40 - static_cast<int>(d->tolte.size())) << c.n;
    // The test switch gives two cards per player in every valid cell.
    EXPECT_EQ(dimensioniMano(c.n, c.isCmp, true)->k, 2);
  }
  EXPECT_FALSE(dimensioniMano(3, true));
  EXPECT_FALSE(dimensioniMano(4, true));
  EXPECT_FALSE(dimensioniMano(8, false));
  EXPECT_FALSE(dimensioniMano(2, false));
  EXPECT_FALSE(dimensioniMano(9, true));
}

TEST(Deal, IsCmpDecision) {
  EXPECT_EQ(decidiIsCmp(1, 5), "no");
  EXPECT_EQ(decidiIsCmp(2, 5), "si");
  EXPECT_EQ(decidiIsCmp(2, 4), "no");  // 3 or 4 players: always monte
  EXPECT_EQ(decidiIsCmp(2, 3), "no");
  EXPECT_EQ(decidiIsCmp(1, 8), "si");  // 8 players: always companion
  EXPECT_EQ(decidiIsCmp(1, 7), "no");
}

// Every count and mode, several seeds: the structural invariants of the deal.
TEST(Deal, EveryCountAndMode) {
  for (int n = 3; n <= 8; ++n) {
    for (bool isCmp : {false, true}) {
      auto dim = dimensioniMano(n, isCmp);
      // Skips the cells without a deal: companion with 3 or 4 players, and monte with 8.
      if (!dim) continue;
      for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 e(seed);
        const Giocatori g = giocatori(n);
        // The first bidder moves with the seed, so in companion games the trump holder is tried at
        // different seats.
        const std::string PrP = g[seed % n];
        auto d = iniziaPartita(g, isCmp, PrP, casualeDa(e));
        ASSERT_TRUE(d);
        const int k = dim->k, m = dim->m;
        ASSERT_EQ(d->carteGiocatore.size(), static_cast<size_t>(n));
        EXPECT_EQ(d->monte.size(), static_cast<size_t>(m));
        EXPECT_EQ(d->mazzo.size(), 40u - dim->tolte.size());
        // A multiset keeps duplicates, so comparing its size with that of a set built from it
        // exposes a card dealt twice.
        std::multiset<Carta> viste;
        for (int i = 0; i < n; ++i) {
          ASSERT_EQ(d->carteGiocatore[i].size(), static_cast<size_t>(k));
          // Consecutive blocks: seat i gets positions i·k .. i·k + k − 1.
          for (int j = 0; j < k; ++j) EXPECT_EQ(d->carteGiocatore[i][j], d->mazzo[i * k + j]);
          viste.insert(d->carteGiocatore[i].begin(), d->carteGiocatore[i].end());
        }
        viste.insert(d->monte.begin(), d->monte.end());
        EXPECT_EQ(viste.size(), d->mazzo.size());  // every card dealt
        EXPECT_EQ(std::set<Carta>(viste.begin(), viste.end()).size(), viste.size());  // once
        for (const auto& t : dim->tolte) EXPECT_EQ(viste.count(t), 0u) << t;
        if (!isCmp) {
          EXPECT_EQ(d->monte, Carte(d->mazzo.end() - m, d->mazzo.end()));
          EXPECT_EQ(d->briscola, d->mazzo.back());
          EXPECT_EQ(d->briscola, d->monte.back());
          EXPECT_EQ(d->titolareBriscola, -1);
          // The trump card lies in the monte, so no player may hold it too.
          for (const auto& h : d->carteGiocatore) EXPECT_EQ(std::count(h.begin(), h.end(), d->briscola), 0);
        } else {
          const int titolare = indiceGiocatore(g, precedente(g, PrP));
          EXPECT_EQ(d->titolareBriscola, titolare);
          EXPECT_EQ(d->briscola, d->carteGiocatore[titolare].back());
        }
        // rfind with position 0 matches only at the start, which makes this a prefix check on the
        // first trace line.
        EXPECT_EQ(d->tracce.front().rfind("Mischiata: ", 0), 0u);
      }
    }
  }
}

TEST(Deal, CompanionWithoutFirstBidderUsesLastSeat) {
  Giocatori g = giocatori(5);
  auto d = distribuisci(mazzo(), g, true, "", false);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->titolareBriscola, 4);
  EXPECT_EQ(d->briscola, d->carteGiocatore[4].back());
  EXPECT_EQ(d->briscola, "0d");  // canonical deck, 8 cards each: seat 4 has positions 32..39
}

TEST(Deal, CompanionTrumpHolderBeforeFirstBidder) {
  Giocatori g = giocatori(5);
  auto d = distribuisci(mazzo(), g, true, "p0", false);  // precedente(p0) = p4
  EXPECT_EQ(d->titolareBriscola, 4);
  // The seat before p2 is seat 1, whose block of 8 ends at position 15.
  d = distribuisci(mazzo(), g, true, "p2", false);
  EXPECT_EQ(d->titolareBriscola, 1);
  EXPECT_EQ(d->briscola, "6b");  // positions 8..15: "9c","0c","1b".."6b"
}

TEST(Deal, SevenCompanionRemovalsKeepOrder) {
  Giocatori g = giocatori(7);
  // With 5 cards each, seat 1 gets positions 5..9 of the shortened deck. Nine cards of suit c come
  // first, so its fifth card is already "2b", because "0c", "1b" and "0b" are gone.
  auto d = distribuisci(mazzo(), g, true, "p0", false);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->mazzo.size(), 35u);
  // Canonical deck without 0c, 1b, 0b, 0s, 0d: "1c".."9c","2b",...
  EXPECT_EQ(d->carteGiocatore[1], (Carte{"6c", "7c", "8c", "9c", "2b"}));
  EXPECT_EQ(d->dimensioni.messaggio, "Nel mazzo mancano tutti i due e il tre di mazze");
}

TEST(Deal, ThreePlayersMonteFromCanonicalDeck) {
  auto d = distribuisci(mazzo(), giocatori(3), false, "p0", false);
  ASSERT_TRUE(d);
  // Three hands of 12 use positions 0..35, which leaves the last four cards for the monte.
  EXPECT_EQ(d->monte, (Carte{"7d", "8d", "9d", "0d"}));
  EXPECT_EQ(d->briscola, "0d");
  EXPECT_EQ(d->carteGiocatore[0].front(), "1c");
  EXPECT_EQ(d->carteGiocatore[2].back(), "6d");
}

TEST(Deal, TestSwitchTwoCards) {
  // Four hands of two use only 8 cards, yet the monte is still the last four of the deck, so the
  // trump card is the same as in a full deal.
  auto d = distribuisci(mazzo(), giocatori(4), false, "p0", true);
  ASSERT_TRUE(d);
  for (const auto& h : d->carteGiocatore) EXPECT_EQ(h.size(), 2u);
  EXPECT_EQ(d->monte.size(), 4u);
  EXPECT_EQ(d->briscola, "0d");
  auto c = distribuisci(mazzo(), giocatori(6), true, "p0", true);
  // The seat before p0 among six is seat 5, and with k = 2 the last card of its block has index 1.
  EXPECT_EQ(c->briscola, c->carteGiocatore[5][1]);
}

TEST(Deal, RefusesImpossibleCells) {
  std::mt19937 e(1);
  EXPECT_FALSE(iniziaPartita(giocatori(8), false, "p0", casualeDa(e)));
  EXPECT_FALSE(iniziaPartita(giocatori(4), true, "p0", casualeDa(e)));
  // Four players in a monte game is a valid cell, so here it is the one-card deck that causes the
  // refusal.
  EXPECT_FALSE(distribuisci(Carte{"1c"}, giocatori(4), false, "p0"));
}

// A re-deal never repeats the trump card of the hand it replaces, even where the same random draws
// would have dealt it again; without a previous card it is the plain deal.
TEST(Deal, ANewHandNeverRepeatsTheTrumpCardItReplaces) {
  for (bool isCmp : {false, true}) {
    const Giocatori g = isCmp ? Giocatori{"a", "b", "c", "d", "e"} : Giocatori{"a", "b", "c"};
    for (uint32_t seed = 0; seed < 200; ++seed) {
      // Three engines with one seed give the same first shuffle. The second call would therefore
      // deal primo's trump card at once, which forces at least one reshuffle.
      std::mt19937 e1(seed), e2(seed), e3(seed);
      const auto primo = iniziaPartita(g, isCmp, "a", casualeDa(e1));
      ASSERT_TRUE(primo);
      const auto nuova = iniziaNuovaMano(g, isCmp, "a", casualeDa(e2), primo->briscola);
      ASSERT_TRUE(nuova);
      EXPECT_NE(nuova->briscola, primo->briscola) << seed;
      EXPECT_EQ(nuova->carteGiocatore.size(), g.size());
      // With no previous card the loop is skipped, so the same draws must give the same trump
      // card.
      EXPECT_EQ(iniziaNuovaMano(g, isCmp, "a", casualeDa(e3), "")->briscola, primo->briscola);
    }
  }
}

}  // namespace
}  // namespace tarvola::rules
