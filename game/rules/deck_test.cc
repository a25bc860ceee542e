#include "game/rules/deck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>

namespace tarvola::rules {
namespace {

TEST(Shuffle, PermutationAndTraceLine) {
  std::mt19937 e(7);
  Random r = casualeDa(e);
  Carte d = mazzo();
  const std::string t = mischiaCarte(d, r);
  EXPECT_EQ(t, "Mischiata: " + joinCarte(d));
  Carte ordinato = d, canonico = mazzo();
  std::sort(ordinato.begin(), ordinato.end());
  std::sort(canonico.begin(), canonico.end());
  EXPECT_EQ(ordinato, canonico);
  EXPECT_NE(d, mazzo());
}

TEST(Shuffle, SameSeedSameDeck) {
  std::mt19937 e1(42), e2(42);
  Carte a = mazzo(), b = mazzo();
  mischiaCarte(a, casualeDa(e1));
  mischiaCarte(b, casualeDa(e2));
  EXPECT_EQ(a, b);
}

TEST(Random, UnitIntervalAndIntegers) {
  std::mt19937 e(1);
  Random r = casualeDa(e);
  for (int i = 0; i < 10000; ++i) {
    double x = r();
    ASSERT_GE(x, 0.0);
    ASSERT_LT(x, 1.0);
  }
  Random uno = [] { return 1.0; };  // a broken source never leaves the range
  EXPECT_EQ(interoCasuale(uno, 10), 9);
  Random zero = [] { return 0.0; };
  EXPECT_EQ(interoCasuale(zero, 10), 0);
}

// Chi-square over (card, position) with a fixed seed. For an unbiased shuffle the statistic follows
// about chi2 with 39 × 39 = 1521 degrees of freedom (mean 1521, sd 55); the bound is mean + 5 sd.
// A deliberately biased shuffle ("swap i with any j") must fail the same bound, so the check has power.
double chiQuadro(const std::function<void(Carte&)>& mischia, int prove) {
  std::map<Carta, int> indice;
  Carte base = mazzo();
  for (int i = 0; i < 40; ++i) indice[base[i]] = i;
  std::vector<std::array<int, 40>> conteggi(40);
  for (auto& c : conteggi) c.fill(0);
  for (int t = 0; t < prove; ++t) {
    Carte d = mazzo();
    mischia(d);
    for (int p = 0; p < 40; ++p) ++conteggi[indice[d[p]]][p];
  }
  const double atteso = prove / 40.0;
  double chi = 0;
  for (auto& riga : conteggi) {
    for (int v : riga) chi += (v - atteso) * (v - atteso) / atteso;
  }
  return chi;
}

TEST(Shuffle, UnbiasedChiSquare) {
  std::mt19937 e(20240611);
  Random r = casualeDa(e);
  const double chi = chiQuadro([&](Carte& d) { mischiaCarte(d, r); }, 40000);
  EXPECT_LT(chi, 1521 + 5 * 55.2) << chi;
  EXPECT_GT(chi, 1521 - 5 * 55.2) << chi;

  std::mt19937 e2(20240611);
  Random r2 = casualeDa(e2);
  const double distorto = chiQuadro(
      [&](Carte& d) {
        for (int i = 0; i < 40; ++i) std::swap(d[i], d[interoCasuale(r2, 40)]);
      },
      40000);
  EXPECT_GT(distorto, 1521 + 5 * 55.2) << distorto;
}

}  // namespace
}  // namespace tarvola::rules
