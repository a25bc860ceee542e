/*
 * Checks the respect bands at their edges, then the wheel in three ways: exact sectors from
 * scripted draws, prize frequencies from a seeded engine, and rotation offsets. sequenza()
 * supplies the scripted draws, so the order in which the wheel code consumes random numbers is
 * part of what is tested.
 */
#include <gtest/gtest.h>

#include <map>

#include "game/rules/respect.h"
#include "game/rules/wheel.h"

namespace tarvola::rules {
namespace {

TEST(Respect, Table) {
  struct { int risp; const char* titolo; const char* riga; } casi[] = {
      {-5, "Novello", "Rispetto: -5"},          {0, "Novello", "Rispetto: 0 / 50"},
      {50, "Novello", "Rispetto: 50 / 50"},     {51, "Pro", "Rispetto: 51 / 200"},
      {200, "Pro", "Rispetto: 200 / 200"},      {201, "Esperto", "Rispetto: 201 / 600"},
      {600, "Esperto", "Rispetto: 600 / 600"},  {601, "Anziano", "Rispetto: 601 / 2000"},
      {2001, "Leggenda", "Rispetto: 2001 / 6000"}, {6000, "Leggenda", "Rispetto: 6000 / 6000"},
      {6001, "Prodigio", "Rispetto: 6001 / 12000"}, {12000, "Prodigio", "Rispetto: 12000 / 12000"},
      {12001, "Prescelto", "Rispetto: 12001"},
  };
  for (auto c : casi) {
    auto r = setPunteggio(c.risp);
    EXPECT_EQ(r.titolo, c.titolo) << c.risp;
    EXPECT_EQ(r.riga, c.riga) << c.risp;
  }
}

// A source that returns fixed values in turn.
Random sequenza(std::vector<double> v) {
  // The position sits behind a shared pointer because std::function copies its target: copies of
  // the source go on through one sequence instead of restarting.
  auto i = std::make_shared<size_t>(0);
  return [v, i]() { return v[(*i)++ % v.size()]; };
}

TEST(Wheel, DrawThresholds) {
  // First draw n = floor(x * 100) + 1, second picks among 1, 3, 5, 7.
  struct { double n, s; int settore; } casi[] = {
      {0.00, 0.0, 4}, {0.04, 0.0, 4},   // n 1..5
      {0.05, 0.0, 2}, {0.06, 0.9, 2},   // n 6..7
      {0.07, 0.0, 0}, {0.09, 0.0, 0},   // n 8..10
      {0.10, 0.0, 6}, {0.17, 0.0, 6},   // n 11..18
      {0.18, 0.0, 1}, {0.50, 0.25, 3}, {0.99, 0.5, 5}, {0.99, 0.99, 7},
  };
  // For example 0.05 gives n = 6 and sector 2, while 0.50 gives n = 51, so the second draw
  // decides: floor(0.25 * 4) = 1 picks sector 3.
  for (auto c : casi) EXPECT_EQ(generaVincita(sequenza({c.n, c.s})), c.settore) << c.n << " " << c.s;
}

TEST(Wheel, PrizesAndDistribution) {
  EXPECT_EQ(premioSettore(4), 100);
  EXPECT_EQ(premioSettore(2), 75);
  EXPECT_EQ(premioSettore(0), 50);
  EXPECT_EQ(premioSettore(6), 25);
  EXPECT_EQ(premioSettore(7), 10);
  EXPECT_EQ(premioSettore(8), 0);
  std::mt19937 e(3);
  Random r = casualeDa(e);
  std::map<int, int> conta;
  const int N = 200000;
  double totale = 0;
  for (int i = 0; i < N; ++i) {
    int s = generaVincita(r);
    ++conta[s];
    totale += premioSettore(s);
  }
  EXPECT_NEAR(conta[4] / double(N), 0.05, 0.004);
  EXPECT_NEAR(conta[2] / double(N), 0.02, 0.003);
  EXPECT_NEAR(conta[0] / double(N), 0.03, 0.003);
  EXPECT_NEAR(conta[6] / double(N), 0.08, 0.004);
  // The remaining 82 percent is split evenly over four sectors, 0.82 / 4 = 0.205.
  for (int s : {1, 3, 5, 7}) EXPECT_NEAR(conta[s] / double(N), 0.205, 0.006) << s;
  // Expected prize: 0.05 * 100 + 0.02 * 75 + 0.03 * 50 + 0.08 * 25 + 0.82 * 10 = 18.2.
  EXPECT_NEAR(totale / N, 18.2, 0.3);
}

TEST(Wheel, Rotation) {
  EXPECT_EQ(rotazioneRuota(2, sequenza({0.0, 0.0})), 2880 - 90);
  // The first draw pushes the angle up and the second pulls it down.
  EXPECT_EQ(rotazioneRuota(0, sequenza({0.99, 0.0})), 2880 + 22);
  EXPECT_EQ(rotazioneRuota(0, sequenza({0.0, 0.99})), 2880 - 22);
}

}  // namespace
}  // namespace tarvola::rules
