#include "game/rules/scoring.h"

#include <gtest/gtest.h>

namespace tarvola::rules {
namespace {

TEST(Scoring, ContaPuntiTable) {
  struct Caso {
    Carte prese;
    int n;
    int punti;
  } casi[] = {
      {{}, 4, 0},
      {{""}, 4, 0},                                   // the placeholder alone
      {{"", "9c", "8c", "1c", "2c"}, 4, 5 + 4 + 1},   // placeholder ignored: 4 cards = one trick
      {{"9c", "8c", "1c"}, 3, 9 + 1},
      {{"9c", "8c", "1c", "2c", "3c"}, 3, 9 + 1},     // 5/3 rounds down with 3 players
      {{"9c", "8c", "1c", "2c", "3c"}, 4, 9 + 1},     // 5/4 rounds down with 4 players
      {{"1c", "2c", "3c", "4c", "0c", "1b"}, 5, 1 + 1},  // 6/5: remainder adds a point with 5+
      {{"1c", "2c", "3c", "4c"}, 5, 1},               // the monte alone (4 cards) is worth one trick point
      {{"5c", "6c", "7c", "8c", "9c"}, 5, 15 + 1},
      {{"1c"}, 8, 1},
  };
  for (const auto& c : casi) EXPECT_EQ(contaPunti(c.prese, c.n), c.punti) << joinCarte(c.prese) << " n=" << c.n;
}

TEST(Scoring, WholeDeckIs70WithFourPlayers) {
  EXPECT_EQ(contaPunti(mazzo(), 4), 70);
  EXPECT_EQ(contaPunti(mazzo(), 3), 73);
}

TEST(Scoring, Minimum) {
  int atteso[] = {0, 0, 0, 25, 18, 16, 14, 12, 0, 0};
  for (int n = 0; n <= 9; ++n) EXPECT_EQ(minimoPunti(n), atteso[n]) << n;
}

TEST(Scoring, Placeholders) {
  EXPECT_EQ(numeroCarte({"", "1c", "2c"}), 2);
  EXPECT_EQ(senzaSegnaposto({"", "1c"}), (Carte{"1c"}));
}

}  // namespace
}  // namespace tarvola::rules
