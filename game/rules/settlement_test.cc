/*
 * Checks the settlement with hand-built hands for the four cases, then with random hands for the
 * rules that must hold everywhere. The builders monte4(), compagni() and solo() fill a hand-end
 * state with sides that fit the caller, so a test only supplies the taken cards and reads back the
 * points, units and message. Expected values rely on the card points 9 = 5, 8 = 4, 7 = 3, 6 = 2, 5
 * = 1 and on the trick points of contaPunti(). Since a player without a list counts as 0 points,
 * many hands list just the players that matter. The last tests cover abandoning, applying a
 * settlement, sounds and penalties.
 */
#include "game/rules/settlement.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>

#include "game/rules/deal.h"
#include "game/rules/scoring.h"
#include "game/rules/test_players.h"

namespace tarvola::rules {
namespace {

// Adds up a settlement; anything other than 0 would mean that units were created or lost.
int somma(const std::map<std::string, int>& r) {
  return std::accumulate(r.begin(), r.end(), 0, [](int a, const auto& p) { return a + p.second; });
}

// Monte game, 4 players, p0 calls.
StatoFineMano monte4(std::map<std::string, Carte> cPrs) {
  StatoFineMano s;
  s.giocatoriStanza = giocatori(4);
  s.cPrs = std::move(cPrs);
  s.sqA = {"p0"};
  s.sqB = {"p1", "p2", "p3"};
  s.tPt = "n";
  s.Ch = "p0";
  s.PrP = "p0";
  return s;
}

// 21 cards: 15 points in c, 15 in b and 5 for 9d make 35, plus 21 / 4 = 5 trick points, 40 in all.
const Carte kCaller40 = {"9c", "8c", "7c", "6c", "5c", "9b", "8b", "7b", "6b", "5b", "1c",
                         "2c", "3c", "4c", "0c", "1b", "2b", "3b", "4b", "0b", "9d"};

// The defenders reach 12 + 17 + 0 = 29 points against 40, so the caller takes one unit from each
// of three opponents.
TEST(Settlement, MonteCallerWins) {
  auto s = monte4({{"p0", kCaller40},
                   {"p1", {"", "8d", "7d", "6d", "5d", "1d", "2d", "3d", "4d"}},
                   {"p2", {"", "9s", "8s", "7s", "6s", "5s", "1s", "2s", "3s"}},
                   {"p3", {"", "4s", "0s", "0d"}}});
  auto e = punteggioMano(s);
  EXPECT_EQ(e.puntiPartita["p0"], 40);
  EXPECT_EQ(e.caso, 1);
  EXPECT_EQ(e.resoconto, (std::map<std::string, int>{{"p0", 3}, {"p1", -1}, {"p2", -1}, {"p3", -1}}));
  EXPECT_EQ(e.commentoFinale, "p0 ha vinto");
  EXPECT_FALSE(e.deviSuonareMacarena);
}

// The deck gives 60 card points and 40 / 4 = 10 trick points. The side without points raises the
// unit from 1 to 2, so the caller gets 2 * 3 = 6.
TEST(Settlement, MonteCappotto) {
  auto s = monte4({{"p0", mazzo()}, {"p1", {""}}, {"p2", {""}}, {"p3", {""}}});
  auto e = punteggioMano(s);
  EXPECT_EQ(e.puntiA, 70);
  EXPECT_EQ(e.puntiB, 0);
  EXPECT_TRUE(e.cappotto);
  EXPECT_EQ(e.unita, 2);
  EXPECT_EQ(e.resoconto, (std::map<std::string, int>{{"p0", 6}, {"p1", -2}, {"p2", -2}, {"p3", -2}}));
  EXPECT_EQ(e.commentoFinale, "p0 ha vinto con cappotto");
}

// Both failures apply at once: no cards and 0 points. The loss of 3 is doubled just once, to 6,
// and the minimum message replaces the one about the base.
TEST(Settlement, MonteCallerNoTrick) {
  Carte resto = mazzo();
  auto s = monte4({{"p0", {""}}, {"p1", resto}, {"p2", {""}}});  // p3 has no list at all: 0 points
  auto e = punteggioMano(s);
  EXPECT_EQ(e.resoconto, (std::map<std::string, int>{{"p0", -6}, {"p1", 2}, {"p2", 2}, {"p3", 2}}));
  EXPECT_TRUE(e.deviSuonareMacarena);
  EXPECT_TRUE(e.nonSiEFattoLaBase);
  EXPECT_EQ(e.commentoFinale, "p0 non ha fatto il minimo di 18 punti");
}

// Four low cards are worth one trick point and nothing else. They are enough for the base, so only
// the minimum of 18 causes the doubling.
TEST(Settlement, MonteCallerBelowMinimumWithATrick) {
  auto s = monte4({{"p0", {"", "1c", "2c", "3c", "4c"}}, {"p1", {"9c", "8c", "7c", "6c"}}});
  auto e = punteggioMano(s);
  EXPECT_EQ(e.puntiPartita["p0"], 1);
  EXPECT_EQ(e.resoconto["p0"], -6);
  EXPECT_EQ(e.resoconto["p1"], 2);
  EXPECT_TRUE(e.deviSuonareMacarena);
  EXPECT_FALSE(e.nonSiEFattoLaBase);
  EXPECT_EQ(e.commentoFinale, "p0 non ha fatto il minimo di 18 punti");
}

TEST(Settlement, MonteDraw) {
  // 3 players: 73 points cannot split evenly between 1 and 2, so build equal sides by hand.
  auto s = monte4({{"p0", {"9c", "8c", "7c", "6c", "5c", "9b", "8b", "7b"}}, {"p1", {"9d", "8d", "7d", "6d", "5d", "9s", "8s", "7s"}}});
  auto e = punteggioMano(s);
  EXPECT_EQ(e.puntiA, e.puntiB);
  EXPECT_EQ(e.commentoFinale, "Partita terminata in pareggio");
  for (auto& [n, v] : e.resoconto) EXPECT_EQ(v, 0) << n;
}

TEST(Settlement, MonteLiscioTiesGoToFirstFromFirstBidder) {
  StatoFineMano s;
  s.giocatoriStanza = giocatori(4);
  // A lone card fills no trick with 4 players, so the three nines stay level at 5 points.
  s.cPrs = {{"p0", {"9c"}}, {"p1", {"9b"}}, {"p2", {"9d"}}, {"p3", {"1c"}}};
  s.sqA = {""};
  s.sqB = {""};
  s.tPt = "ls";
  s.PrP = "p2";
  auto e = punteggioMano(s);
  EXPECT_EQ(e.perdenteLiscio, "p2");  // p2, p0, p1 tie at 5: p2 is met first from PrP
  // From p2 the walk goes p3, p0, p1; p3 has 0 points, so p0 is the next one tied at 5. In the
  // monte game he is only recorded and still receives 1.
  EXPECT_EQ(e.secondoperdenteLiscio, "p0");
  EXPECT_EQ(e.resoconto, (std::map<std::string, int>{{"p0", 1}, {"p1", 1}, {"p2", -3}, {"p3", 1}}));
  EXPECT_EQ(e.commentoFinale, "p2 ha perso il Liscio");
  EXPECT_FALSE(e.deviSuonareMacarena);
  EXPECT_FALSE(e.cappotto);  // placeholders: sqB has one member
}

TEST(Settlement, CompanionLiscioLosersByCount) {
  struct { int n, primo, secondo; } casi[] = {{5, -2, -1}, {6, -3, -1}, {7, -3, -2}, {8, -4, -2}};
  for (auto c : casi) {
    StatoFineMano s;
    s.giocatoriStanza = giocatori(c.n);
    s.isCmp = true;
    s.tPt = "ls";
    s.sqA = {""};
    s.sqB = {""};
    s.PrP = "p1";
    // With 5 or more players an incomplete trick still adds a point, so p3 has 9 + 1 and p4 has 5
    // + 1. The others have 0, which makes the two losers clear for each count.
    s.cPrs = {{"p3", {"9c", "8c"}}, {"p4", {"9d"}}};
    auto e = punteggioMano(s);
    EXPECT_EQ(e.caso, 2);
    EXPECT_EQ(e.perdenteLiscio, "p3");
    EXPECT_EQ(e.secondoperdenteLiscio, "p4");
    EXPECT_EQ(e.resoconto["p3"], c.primo) << c.n;
    EXPECT_EQ(e.resoconto["p4"], c.secondo) << c.n;
    EXPECT_EQ(e.resoconto["p0"], 1);
    EXPECT_EQ(somma(e.resoconto), 0) << c.n;
    EXPECT_EQ(e.commentoFinale, "p3 e p4 hanno perso il Liscio");
  }
}

// Companion hand where p0 calls and p2 is the partner; the remaining players form side B. The
// partner's index is skipped in the loop, so n must be greater than 2 for him to be seated.
StatoFineMano compagni(int n, std::map<std::string, Carte> cPrs) {
  StatoFineMano s;
  s.giocatoriStanza = giocatori(n);
  s.isCmp = true;
  s.tPt = "n";
  s.Ch = "p0";
  s.cmp = "p2";
  s.PrP = "p0";
  s.sqA = {"p2", "p0"};
  for (int i = 1; i < n; ++i) {
    if (i != 2) s.sqB.push_back("p" + std::to_string(i));
  }
  s.cPrs = std::move(cPrs);
  return s;
}

// Side A has 15 + 1 = 16 points against 3 + 1 = 4. The caller gets n - 3 = 3 and the partner 1
// although he took no cards, because sides win together.
TEST(Settlement, CompanionWinSixPlayers) {
  auto e = punteggioMano(compagni(6, {{"p0", {"9c", "8c", "7c", "6c", "5c", "1c"}}, {"p1", {"1b", "2b", "3b", "4b", "5b", "6b"}}}));
  EXPECT_EQ(e.caso, 4);
  EXPECT_EQ(e.resoconto, (std::map<std::string, int>{{"p0", 3}, {"p1", -1}, {"p2", 1}, {"p3", -1}, {"p4", -1}, {"p5", -1}}));
  EXPECT_EQ(e.commentoFinale, "p0 e p2 hanno vinto");
}

TEST(Settlement, CompanionLoseAndCappotto) {
  auto perso = punteggioMano(compagni(6, {{"p0", {"1c", "2c", "3c", "4c", "0c", "1b"}}, {"p1", {"9b", "8b", "7b", "6b", "5b", "9d"}}}));
  // The caller has 1 point, below the minimum of 14 for 6 players, yet his loss stays at 3: the
  // minimum is not applied in case 4.
  EXPECT_EQ(perso.resoconto, (std::map<std::string, int>{{"p0", -3}, {"p1", 1}, {"p2", -1}, {"p3", 1}, {"p4", 1}, {"p5", 1}}));
  EXPECT_EQ(perso.commentoFinale, "p0 e p2 hanno perso");
  auto capp = punteggioMano(compagni(5, {{"p0", mazzo()}}));
  EXPECT_TRUE(capp.cappotto);
  EXPECT_EQ(capp.unita, 2);
  // With unit 2 the caller gets 2 * (5 - 3) = 4 and the partner 2, which the three opponents pay
  // at 2 each.
  EXPECT_EQ(capp.resoconto, (std::map<std::string, int>{{"p0", 4}, {"p1", -2}, {"p2", 2}, {"p3", -2}, {"p4", -2}}));
  EXPECT_EQ(capp.commentoFinale, "p0 e p2 hanno vinto con cappotto");
}

TEST(Settlement, CompanionCallerNoBase) {
  // The placeholder is not a card, so the caller has two cards and fails the base. His partner
  // holds the whole deck, which shows that points are not compared in this case.
  auto e = punteggioMano(compagni(7, {{"p0", {"", "9c", "8c"}}, {"p2", mazzo()}}));
  EXPECT_EQ(e.caso, 3);
  // Six other players receive 2 each, so the caller pays 2 * 6 = 12.
  EXPECT_EQ(e.resoconto["p0"], -12);
  EXPECT_EQ(e.resoconto["p2"], 2);  // the partner gains like everybody else
  EXPECT_EQ(e.resoconto["p6"], 2);
  EXPECT_TRUE(e.deviSuonareMacarena);
  EXPECT_TRUE(e.nonSiEFattoLaBase);
  EXPECT_EQ(e.commentoFinale, "p0 non si è fatto la base");
}

// A companion hand that would be case 4 but has no known partner (the called card never dealt, with the
// developer test switch; a recorded partner who is not seated; the caller named as his own partner) is
// settled as the caller alone against all, case 1, and sums to 0.
TEST(Settlement, CompanionUnknownPartnerSettlesAsCallerAlone) {
  const Carte vince = {"9c", "8c", "7c", "6c", "5c", "1c"};       // 16 points with 6 players
  const Carte difesa = {"1b", "2b", "3b", "4b", "5b", "6b"};      // 4 points
  const Carte poco = {"1c", "2c", "3c", "4c", "0c", "1b"};        // 1 point, below the minimum of 14
  const Carte pari = {"9c", "8c", "7c", "6c", "5c", "9b", "8b", "7b"};  // 29 points with 5 players
  const Carte pari2 = {"9d", "8d", "7d", "6d", "5d", "9s", "8s", "7s"};
  const std::vector<std::string> segnaposto = {""};
  struct Caso {
    const char* nome;
    int n;
    std::string cmp;
    std::vector<std::string> sqA, sqB;
    std::map<std::string, Carte> cPrs;
    std::map<std::string, int> resoconto;
    std::string commento;
    int unita;
    bool cappotto, macarena;
  };
  // The inputs differ in how the partner is unknown, but the sides are rebuilt from the seats each
  // time. In the "not seated" row p2 is on neither given side; without the rebuild his 4 points
  // would be lost and the win would wrongly count as a cappotto.
  const Caso casi[] = {
      {"never dealt, win", 6, "", segnaposto, segnaposto, {{"p0", vince}, {"p1", difesa}},
       {{"p0", 5}, {"p1", -1}, {"p2", -1}, {"p3", -1}, {"p4", -1}, {"p5", -1}}, "p0 ha vinto", 1, false, false},
      {"not seated, win", 6, "p9", {"p9", "p0"}, {"p1", "p3", "p4", "p5"}, {{"p0", vince}, {"p2", difesa}},
       {{"p0", 5}, {"p1", -1}, {"p2", -1}, {"p3", -1}, {"p4", -1}, {"p5", -1}}, "p0 ha vinto", 1, false, false},
      {"the caller himself, win", 6, "p0", {"p0", "p0"}, {"p1", "p2", "p3", "p4", "p5"},
       {{"p0", vince}, {"p1", difesa}},
       {{"p0", 5}, {"p1", -1}, {"p2", -1}, {"p3", -1}, {"p4", -1}, {"p5", -1}}, "p0 ha vinto", 1, false, false},
      {"never dealt, below the minimum", 6, "", segnaposto, segnaposto, {{"p0", poco}, {"p1", vince}},
       {{"p0", -10}, {"p1", 2}, {"p2", 2}, {"p3", 2}, {"p4", 2}, {"p5", 2}},
       "p0 non ha fatto il minimo di 14 punti", 1, false, true},
      {"never dealt, cappotto", 5, "", segnaposto, segnaposto, {{"p0", mazzo()}},
       {{"p0", 8}, {"p1", -2}, {"p2", -2}, {"p3", -2}, {"p4", -2}}, "p0 ha vinto con cappotto", 2, true, false},
      {"never dealt, draw", 5, "", segnaposto, segnaposto, {{"p0", pari}, {"p3", pari2}},
       {{"p0", 0}, {"p1", 0}, {"p2", 0}, {"p3", 0}, {"p4", 0}}, "Partita terminata in pareggio", 1, false, false},
  };
  for (const auto& c : casi) {
    StatoFineMano s;
    s.giocatoriStanza = giocatori(c.n);
    s.isCmp = true;
    s.tPt = "n";
    s.Ch = "p0";
    s.cmp = c.cmp;
    s.PrP = "p0";
    s.sqA = c.sqA;
    s.sqB = c.sqB;
    s.cPrs = c.cPrs;
    const auto e = punteggioMano(s);
    // The case number shows that the hand left the companion path, where the same win would pay
    // the caller 3 instead of 5.
    EXPECT_EQ(e.caso, 1) << c.nome;
    EXPECT_EQ(e.resoconto, c.resoconto) << c.nome;
    EXPECT_EQ(somma(e.resoconto), 0) << c.nome;
    EXPECT_EQ(e.commentoFinale, c.commento) << c.nome;
    EXPECT_EQ(e.unita, c.unita) << c.nome;
    EXPECT_EQ(e.cappotto, c.cappotto) << c.nome;
    EXPECT_EQ(e.deviSuonareMacarena, c.macarena) << c.nome;
    // Each row gives the caller at least 3 cards; with fewer the hand would go to case 3 instead.
    EXPECT_FALSE(e.nonSiEFattoLaBase) << c.nome;
    EXPECT_EQ(e.puntiA, e.puntiPartita.at("p0")) << c.nome;  // side A is the caller alone
  }
}

// The lone caller is p1 while p0 bids first, so a mix-up of Ch and PrP would show in the results.
// No partner is set, since these hand types settle as one against all in both game modes.
StatoFineMano solo(int n, const std::string& tPt, std::map<std::string, Carte> cPrs, bool isCmp) {
  StatoFineMano s;
  s.giocatoriStanza = giocatori(n);
  s.isCmp = isCmp;
  s.tPt = tPt;
  s.Ch = "p1";
  s.PrP = "p0";
  s.sqA = {"p1"};
  for (int i = 0; i < n; ++i) {
    if (i != 1) s.sqB.push_back("p" + std::to_string(i));
  }
  s.cPrs = std::move(cPrs);
  return s;
}

TEST(Settlement, SolaColonnaChiVuoleUnitsAndComments) {
  struct { std::string tPt; int u; std::string vinto, perso; } casi[] = {
      {"sl", 2, "p1 ha vinto la sola", "p1 ha perso la sola"},
      {"cl", 3, "p1 ha vinto la colonna", "p1 ha perso la colonna"},
      {"css", 4, "p1 ha vinto il chi vuole giocare", "p1 ha perso il chi vuole giocare"},
  };
  for (const auto& c : casi) {
    // The same expectations hold for both modes: these hand types go to case 1 before isCmp can
    // choose another branch.
    for (bool isCmp : {false, true}) {
      // 45 card points and 20 / 5 = 4 trick points make 49, well above the minimum of 16. In the
      // first hand p0 has 6 points, so there is no cappotto and the unit stays at c.u.
      Carte forte = {"9c", "8c", "7c", "6c", "5c", "9b", "8b", "7b", "6b", "5b", "9d", "8d", "7d", "6d", "5d",
                     "1c", "2c", "3c", "4c", "0c"};
      auto v = punteggioMano(solo(5, c.tPt, {{"p1", forte}, {"p0", {"9s", "1s", "2s", "3s", "4s"}}}, isCmp));
      EXPECT_EQ(v.caso, 1);
      EXPECT_EQ(v.resoconto["p1"], c.u * 4) << c.tPt;
      EXPECT_EQ(v.resoconto["p0"], -c.u);
      EXPECT_EQ(v.commentoFinale, c.vinto);
      // The caller has 9 + 1 = 10 points, so he loses and misses the minimum as well. The loss is
      // u * 4, doubled, and the minimum message hides the "ha perso" text in c.perso.
      auto p = punteggioMano(solo(5, c.tPt, {{"p1", {"1d", "2d", "3d", "9d", "8d"}}, {"p0", forte}}, isCmp));
      EXPECT_EQ(p.resoconto["p1"], -c.u * 4 * 2) << c.tPt;  // below the minimum of 16: doubled
      EXPECT_EQ(p.commentoFinale, "p1 non ha fatto il minimo di 16 punti");
    }
  }
}

TEST(Settlement, SolaEightPlayersOnlyBaseDoubles) {
  // Three cards out of a trick of 8 add one point through the remainder rule. The loss is 2 * 7 =
  // 14.
  auto e = punteggioMano(solo(8, "sl", {{"p1", {"1c", "2c", "3c"}}, {"p0", {"9c", "8c", "7c"}}}, true));
  EXPECT_EQ(e.resoconto["p1"], -14);  // 3 cards, 1 point, minimum 0: not doubled
  EXPECT_FALSE(e.deviSuonareMacarena);
  EXPECT_EQ(e.commentoFinale, "p1 ha perso la sola");
  // The caller wins 10 to 1, but two real cards are not a base. With a minimum of 0 nothing
  // replaces the base message.
  auto b = punteggioMano(solo(8, "sl", {{"p1", {"", "9c", "8c"}}, {"p0", {"1c"}}}, true));
  EXPECT_EQ(b.resoconto["p1"], 28);  // won on points, but fewer than 3 cards: doubled
  EXPECT_TRUE(b.deviSuonareMacarena);
  EXPECT_TRUE(b.nonSiEFattoLaBase);
  EXPECT_EQ(b.commentoFinale, "p1 non si è fatto la base");
}

// Random complete hands for every count, mode and hand type: every settlement sums to 0 and the case is
// the one the rules pick.
TEST(Settlement, EverySettlementSumsToZero) {
  // The fixed seed makes a failing hand come back on the next run.
  std::mt19937 e(99);
  Random r = casualeDa(e);
  for (int n = 3; n <= 8; ++n) {
    for (bool isCmp : {false, true}) {
      // Skips pairs of player count and mode for which there are no hand sizes.
      if (!dimensioniMano(n, isCmp)) continue;
      for (std::string tPt : {"n", "ls", "sl", "cl", "css"}) {
        if (tPt == "ls" && n == 3) continue;  // no liscio with 3 players
        for (int prova = 0; prova < 200; ++prova) {
          const Giocatori g = giocatori(n);
          Carte deck = mazzo();
          const auto dim = dimensioniMano(n, isCmp);
          // The cards to take out must be present in the deck: erasing at the end iterator would
          // be undefined.
          for (const auto& t : dim->tolte) deck.erase(std::find(deck.begin(), deck.end(), t));
          StatoFineMano s;
          s.giocatoriStanza = g;
          s.isCmp = isCmp;
          s.tPt = tPt;
          s.PrP = g[interoCasuale(r, n)];
          // Deal the cards out in tricks of n to random players; sometimes skew everything to one player.
          const int skew = interoCasuale(r, 4) == 0 ? interoCasuale(r, n) : -1;
          for (const auto& p : g) s.cPrs[p] = {""};
          for (size_t i = 0; i < deck.size(); i += n) {
            const std::string& w = g[skew >= 0 ? skew : interoCasuale(r, n)];
            // The last group is shorter when the deck is not a multiple of n, so the bound is the
            // smaller of the two.
            for (size_t j = i; j < std::min(deck.size(), i + n); ++j) s.cPrs[w].push_back(deck[j]);
          }
          const int ch = interoCasuale(r, n);
          bool compagnoNoto = false;
          if (tPt == "ls") {
            s.sqA = {""};
            s.sqB = {""};
          } else {
            s.Ch = g[ch];
            int cmp = interoCasuale(r, n - 1);
            // Drawing from n - 1 and stepping over the caller picks evenly among the others: with
            // n = 5 and ch = 2, draws 0, 1, 2, 3 become seats 0, 1, 3, 4.
            if (cmp >= ch) ++cmp;
            const bool coppia = isCmp && tPt == "n";
            if (coppia) {
              // Now and then no known partner: the called card never dealt (empty cmp, placeholder sides),
              // a partner who is not seated, or the caller named as his own partner.
              switch (interoCasuale(r, 8)) {
                case 0: s.cmp = ""; break;
                case 1: s.cmp = "nessuno"; break;
                case 2: s.cmp = s.Ch; break;
                default: s.cmp = g[cmp]; compagnoNoto = true; break;
              }
              s.sqA = s.cmp.empty() ? std::vector<std::string>{""} : std::vector<std::string>{s.cmp, s.Ch};
            } else {
              s.sqA = {s.Ch};
            }
            for (const auto& p : g) {
              // The partner is left out of side B only in a pair game. An unseated partner or the
              // caller himself removes nobody else, so side B then holds all the other players.
              if (p != s.Ch && !(coppia && p == s.cmp)) s.sqB.push_back(p);
            }
            // Matches the state of a hand whose partner was never found: both sides are
            // placeholders.
            if (coppia && s.cmp.empty()) s.sqB = {""};
          }
          auto esito = punteggioMano(s);
          ASSERT_EQ(somma(esito.resoconto), 0) << "n=" << n << " cmp=" << isCmp << " tPt=" << tPt;
          // Guards against extra entries: writing to the map under an empty or unseated name would
          // add a player without necessarily upsetting the sum.
          ASSERT_EQ(esito.resoconto.size(), static_cast<size_t>(n));
          // The order of the choices matters: a missing base is tested before the partner, so a
          // caller with fewer than 3 cards is case 3 whether or not his partner is known.
          int caso = (!isCmp || tPt == "sl" || tPt == "cl" || tPt == "css") ? 1
                     : tPt == "ls"                                          ? 2
                     : numeroCarte(s.cPrs[s.Ch]) < 3                        ? 3
                     : compagnoNoto                                         ? 4
                                                                            : 1;  // the caller alone
          ASSERT_EQ(esito.caso, caso);
        }
      }
    }
  }
}

TEST(Settlement, AbandonTable) {
  // Colonna, 5 players: the abandoning player -16, every other +4.
  auto e = resocontoAbbandono(giocatori(5), "cl", "p2", "");
  EXPECT_EQ(e.pagante, "p2");
  EXPECT_EQ(e.resoconto, (std::map<std::string, int>{{"p0", 4}, {"p1", 4}, {"p2", -16}, {"p3", 4}, {"p4", 4}}));
  EXPECT_EQ(e.commentoFinale, "p2 ha abbandonato il tavolo");
  // Types without a unit of their own, the empty one included, fall back to 2.
  struct { std::string tPt; int u; } unita[] = {{"n", 2}, {"ls", 2}, {"", 2}, {"sl", 3}, {"cl", 4}, {"css", 5}};
  for (int n = 3; n <= 8; ++n) {
    for (auto u : unita) {
      auto a = resocontoAbbandono(giocatori(n), u.tPt, "p0", "p1");
      EXPECT_EQ(a.unita, u.u);
      EXPECT_EQ(a.pagante, "p1");  // the offline player pays
      EXPECT_EQ(a.resoconto["p1"], -(n - 1) * u.u);
      // The player who closes the table for an offline one is paid like the rest.
      EXPECT_EQ(a.resoconto["p0"], u.u);
      EXPECT_EQ(somma(a.resoconto), 0);
      EXPECT_EQ(a.commentoFinale, "p0 ha chiuso il tavolo perchè p1 è offline");
    }
  }
  // The hand type "sl" would set a unit of 3, but with "_err" it is not charged to anybody.
  auto err = resocontoAbbandono(giocatori(4), "sl", "p0", "_err");
  EXPECT_EQ(err.pagante, "");
  for (auto& [n, v] : err.resoconto) EXPECT_EQ(v, 0);
  EXPECT_EQ(err.commentoFinale, "Problema nell'avvio della partita, nessuna penalità");
}

// "b" has no cumulative entry at first, so his total starts from 0 and becomes -3. The returned
// value is his own change, -3 * 10, and not his new balance of 20.
TEST(Settlement, ApplyToCumulativeAndCoins) {
  std::map<std::string, int> cum = {{"a", 5}}, monete = {{"a", 100}, {"b", 50}};
  const int locale = applicaResoconto({{"a", 3}, {"b", -3}}, 10, "b", cum, monete);
  EXPECT_EQ(locale, -30);
  EXPECT_EQ(cum["a"], 8);
  EXPECT_EQ(cum["b"], -3);
  EXPECT_EQ(monete["a"], 130);
  EXPECT_EQ(monete["b"], 20);
}

TEST(Settlement, FinalSound) {
  // The flag wins even over a positive result.
  EXPECT_EQ(suonoFinale(true, "n", 5), SuonoFinale::Macarena);
  EXPECT_EQ(suonoFinale(false, "sl", 5), SuonoFinale::SolaVinta);
  EXPECT_EQ(suonoFinale(false, "cl", 1), SuonoFinale::SolaVinta);
  // A loss sounds the same for every hand type; only a gain is told apart.
  EXPECT_EQ(suonoFinale(false, "css", -1), SuonoFinale::Perso);
  EXPECT_EQ(suonoFinale(false, "n", 1), SuonoFinale::Vinto);
  EXPECT_EQ(suonoFinale(false, "ls", 1), SuonoFinale::Vinto);
  EXPECT_EQ(suonoFinale(false, "ls", -3), SuonoFinale::Perso);
  EXPECT_EQ(suonoFinale(false, "n", 0), SuonoFinale::Nessuno);
  EXPECT_EQ(nomeSuono(SuonoFinale::Macarena), "macarena");
}

// With 5 players and a stake of 10, calling costs 4 * 2 * 10 = 80 and each higher hand type adds
// another 40. The deal itself is a flat 2 * 10.
TEST(Settlement, PendingPenalty) {
  EXPECT_EQ(penalita(MomentoPenalita::Distribuzione, 5, 10), 20);
  EXPECT_EQ(penalita(MomentoPenalita::Chiama, 5, 10), 80);
  EXPECT_EQ(penalita(MomentoPenalita::Sola, 5, 10), 120);
  EXPECT_EQ(penalita(MomentoPenalita::Colonna, 5, 10), 160);
  EXPECT_EQ(penalita(MomentoPenalita::ChiVuole, 5, 10), 200);
  EXPECT_EQ(penalita(MomentoPenalita::Azzera, 5, 10), 0);
}

}  // namespace
}  // namespace tarvola::rules
