/*
 * Pins the card functions with small hands and hand-computed results: digits, suits and points
 * first, then deck order and face indexes, the hand order, and the predicates that the bidding
 * rules rest on. Each test builds its own cards, and the limits of a rule are tried from both
 * sides where it has one.
 */
#include "game/rules/cards.h"

#include <gtest/gtest.h>

#include <set>

namespace tarvola::rules {
namespace {

TEST(Cards, DigitSuitPoints) {
  EXPECT_EQ(cifra("9c"), 9);
  EXPECT_EQ(cifra(""), 0);
  EXPECT_EQ(seme("0d"), 'd');
  EXPECT_EQ(seme(""), '\0');
  // The points begin between 4c (0) and 5c (1) and rise by one per digit up to 5 for the 9.
  struct { const char* c; int p; } casi[] = {{"9s", 5}, {"8s", 4}, {"7b", 3}, {"6d", 2}, {"5c", 1}, {"4c", 0}, {"1b", 0}, {"0d", 0}, {"", 0}};
  for (auto& k : casi) EXPECT_EQ(puntiCarta(k.c), k.p) << k.c;
  EXPECT_TRUE(isCarta("0b"));
  EXPECT_FALSE(isCarta("0x"));
  EXPECT_FALSE(isCarta("9"));
  EXPECT_FALSE(isCarta(""));
}

TEST(Cards, DeckCanonicalOrderAnd60Points) {
  Carte d = mazzo();
  ASSERT_EQ(d.size(), 40u);
  EXPECT_EQ(d.front(), "1c");
  // The digit 0 closes each suit, so it sits at index 9 and the next suit opens at index 10.
  EXPECT_EQ(d[9], "0c");
  EXPECT_EQ(d[10], "1b");
  EXPECT_EQ(d[20], "1s");
  EXPECT_EQ(d.back(), "0d");
  EXPECT_EQ(std::set<Carta>(d.begin(), d.end()).size(), 40u);
  int tot = 0;
  for (auto& c : d) tot += puntiCarta(c);
  // Each suit is worth 1 + 2 + 3 + 4 + 5 = 15, and four suits make 60.
  EXPECT_EQ(tot, 60);
}

TEST(Cards, FaceIndex) {
  EXPECT_EQ(indiceFaccia("0c"), 2);
  EXPECT_EQ(indiceFaccia("9c"), 11);
  EXPECT_EQ(indiceFaccia("1b"), 13);
  EXPECT_EQ(indiceFaccia("0d"), 22);
  // The highest index: base 32 for s plus 9.
  EXPECT_EQ(indiceFaccia("9s"), 41);
  EXPECT_EQ(indiceFaccia(""), 1);
}

TEST(Cards, OrdinacManWorkedExample) {
  Carte c = {"3d", "9c", "0s", "5b", "7c", "1d", "8s", "2b", "6d"};
  // Trump s leads, then d, c and b; within a suit the digits fall, as in 8s before 0s.
  Carte atteso = {"8s", "0s", "6d", "3d", "1d", "9c", "7c", "5b", "2b"};
  EXPECT_EQ(ordinacMan(c, 's'), atteso);
}

TEST(Cards, OrdinacManTrumpFirstOnlyHeldSuits) {
  EXPECT_EQ(ordinacMan({"2s", "9s", "0s"}, 's'), (Carte{"9s", "2s", "0s"}));
  EXPECT_EQ(ordinacMan({"2b", "9c"}, 'd'), (Carte{"9c", "2b"}));  // no trump held: d,c,b,s order, no gaps
  EXPECT_EQ(ordinacMan({"2b", "9c", "1d"}, 'b'), (Carte{"2b", "1d", "9c"}));
  EXPECT_TRUE(ordinacMan({}, 'c').empty());
}

TEST(Cards, Poverella) {
  // The base hand has no s card and nothing above 4, so each card tried below is the sole reason
  // for a refusal.
  Carte m = {"4c", "0b", "3d", "2c", "1b"};
  EXPECT_TRUE(hoLaPoverella(m, 's'));
  // Any trump refuses the hand, even the worthless 0s.
  for (Carta extra : {"0s", "1s", "9s"}) {
    Carte m2 = m;
    m2.push_back(extra);
    EXPECT_FALSE(hoLaPoverella(m2, 's')) << extra;
  }
  // Outside the trump suit the digit decides, and 5 is already too high.
  for (Carta extra : {"5c", "6b", "9d"}) {
    Carte m2 = m;
    m2[0] = extra;
    EXPECT_FALSE(hoLaPoverella(m2, 's')) << extra;
  }
}

TEST(Cards, Colonna) {
  EXPECT_TRUE(possoFareColonna({"9s", "8s", "7s", "6s", "5s"}, 's'));
  EXPECT_TRUE(possoFareColonna({"1c", "9s", "8s", "7s", "6s", "5s", "0s"}, 's'));
  // Five trumps are not enough: the 4s stands where the 5s is required.
  EXPECT_FALSE(possoFareColonna({"9s", "8s", "7s", "6s", "4s"}, 's'));
  EXPECT_FALSE(possoFareColonna({"9s", "8s", "7s", "6s", "5s"}, 'c'));
}

TEST(Cards, CountsAndStriscio) {
  // The "" slot must count for no suit.
  Carte m = {"9s", "2s", "1c", ""};
  EXPECT_EQ(numeroCarteDelSeme(m, 's'), 2);
  EXPECT_TRUE(hoUnaCartaDelSeme(m, 'c'));
  EXPECT_FALSE(hoUnaCartaDelSeme(m, 'd'));
  EXPECT_TRUE(hoUnaCartaDelSemeMaggiore(m, 's', 9));
  // The only c card is 1c, below the minimum of 2; the check above shows that the minimum itself
  // is included.
  EXPECT_FALSE(hoUnaCartaDelSemeMaggiore(m, 'c', 2));
  // The index is the number of players, so the entries for 0 to 2 and for 9 cover the sizes
  // outside the table.
  int atteso[] = {0, 0, 0, 5, 4, 4, 3, 3, 3, 0};
  for (int n = 0; n <= 9; ++n) EXPECT_EQ(cartePerStriscio(n), atteso[n]) << n;
}

TEST(Cards, Names) {
  EXPECT_EQ(nomeSeme('b'), "bastoni");
  EXPECT_EQ(nomeSeme('d'), "denari");
  EXPECT_EQ(nomeCifra(9), "maniglia");
  EXPECT_EQ(nomeCifra(1), "tre");
}

}  // namespace
}  // namespace tarvola::rules
