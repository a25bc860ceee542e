/*
 * Checks the trick rules on small hand-written tables. One test permutes the players' names to
 * show that map order has no influence, a table of cases runs the winner and the trumping player
 * side by side, and the last two cover the highest digit of a suit and the overloads that take a
 * table view.
 */
#include "game/rules/trick.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tarvola::rules {
namespace {

// The two trumps beat both clubs, and "9s" beats "0s". When "0s" comes first in the map it takes
// the lead and must then lose it to "9s"; when "9s" comes first it must hold.
TEST(Trick, HighestTrumpWinsWhateverTheOrder) {
  // Trick "3c" (leader), "9s", "0s", "9c", trumps spade: the "9s" player wins, in every order of entries.
  std::vector<std::pair<std::string, Carta>> voci = {{"l", "3c"}, {"x", "9s"}, {"y", "0s"}, {"z", "9c"}};
  std::vector<std::string> nomi = {"aa", "bb", "cc", "dd"};
  // std::next_permutation returns false after the last ordering, so starting from sorted names
  // makes the loop cover all 24 assignments.
  std::sort(nomi.begin(), nomi.end());
  do {
    // Map the roles onto names whose order permutes, so the map's iteration order changes.
    CarteATerra t;
    for (int i = 0; i < 4; ++i) t[nomi[i]] = voci[i].second;
    Vincente v = vincenteMano(t, nomi[0], 's');
    EXPECT_EQ(v.carta, "9s");
    EXPECT_EQ(v.giocatore, nomi[1]);
    EXPECT_EQ(chiHaUcciso(t, nomi[0], 's'), nomi[1]);
  } while (std::next_permutation(nomi.begin(), nomi.end()));
}

// The expected winner and the expected trumping player are separate fields because they differ
// whenever no trump was played or trumps were led.
struct CasoPresa {
  const char* nome;
  CarteATerra tavolo;
  std::string primo;
  char trf;
  std::string vincitore;
  Carta carta;
  std::string ucciso;
};

// In "leader missing" the lone "7c" is neither of a led suit nor a trump, so the result stays at
// its starting value: the leader's name with an empty card. In "leader not played yet" the "7s" is
// a trump and wins without a led suit.
TEST(Trick, Table) {
  std::vector<CasoPresa> casi = {
      {"led suit highest", {{"a", "3c"}, {"b", "6c"}, {"c", "2c"}}, "a", 's', "b", "6c", ""},
      {"third suit never wins", {{"a", "3c"}, {"b", "9d"}, {"c", "2c"}}, "a", 's', "a", "3c", ""},
      {"single trump", {{"a", "8c"}, {"b", "0s"}, {"c", "9c"}}, "a", 's', "b", "0s", "b"},
      {"trumps led: higher trump", {{"a", "5s"}, {"b", "9s"}, {"c", "9c"}}, "a", 's', "b", "9s", ""},
      {"trumps led: lower trump loses", {{"a", "5s"}, {"b", "1s"}}, "a", 's', "a", "5s", ""},
      {"partial trick", {{"a", "3c"}, {"b", ""}, {"c", ""}}, "a", 's', "a", "3c", ""},
      {"empty entries never win", {{"a", "0c"}, {"b", ""}}, "a", 'c', "a", "0c", ""},
      {"leader not played yet", {{"a", ""}, {"b", "7s"}}, "a", 's', "b", "7s", "b"},
      {"leader missing", {{"b", "7c"}}, "a", 's', "a", "", ""},
  };
  for (const auto& k : casi) {
    Vincente v = vincenteMano(k.tavolo, k.primo, k.trf);
    EXPECT_EQ(v.giocatore, k.vincitore) << k.nome;
    EXPECT_EQ(v.carta, k.carta) << k.nome;
    EXPECT_EQ(chiHaUcciso(k.tavolo, k.primo, k.trf), k.ucciso) << k.nome;
  }
}

TEST(Trick, HighestOfSuit) {
  // The empty entry must be passed over, and a suit nobody played gives -1, which cannot be
  // confused with a real digit 0.
  CarteATerra t = {{"a", "3c"}, {"b", "6c"}, {"c", "4s"}, {"d", ""}};
  EXPECT_EQ(valoreDellaCartaDelSemeMaggiore(t, 'c'), 6);
  EXPECT_EQ(valoreDellaCartaDelSemeMaggiore(t, 's'), 4);
  EXPECT_EQ(valoreDellaCartaDelSemeMaggiore(t, 'd'), -1);
}

TEST(Trick, TableViewOverloads) {
  VistaTavolo v;
  v.carteATerra = {{"a", "3c"}, {"b", "2s"}};
  v.primoDiMano = "a";
  v.trf = 's';
  EXPECT_EQ(vincenteMano(v).giocatore, "b");
  EXPECT_EQ(chiHaUcciso(v), "b");
}

}  // namespace
}  // namespace tarvola::rules
