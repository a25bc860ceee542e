/*
 * Pins what the bot bids, exchanges, calls and plays. The table tests feed one hand or position
 * and expect one answer, so they depend on the weights and thresholds of the strategy code. The
 * two larger tests deal hands from a seeded engine and check rates and averages, which leaves room
 * for tuning. Positions from `posizione` pass through the real legality rules in `gioca`; the
 * whole-hand test runs its own trick loop and rebuilds the view for each seat.
 */
#include "game/bot/strategy.h"

#include <algorithm>
#include <map>
#include <random>

#include <gtest/gtest.h>

#include "game/rules/deal.h"
#include "game/rules/legality.h"
#include "game/rules/scoring.h"
#include "game/rules/trick.h"

namespace tarvola::bot {
namespace {

using rules::Carte;

// The answers depend on the order of checks in decidiPuntata: poverella before the turn, then
// colonna, sola and call. For "strong trumps" the trumps give 10.75 + 9.5 + 7.25 + 3.25 and the
// side cards 5 + 2, so 37.75; two trumps beyond the expected 8 / 4 add 3, making 40.75 before the
// division by an average hand.
TEST(BotBidding, HandsAndWhatTheBotDeclares) {
  struct Caso {
    const char* nome;
    Carte mano;
    char trf;
    bool isCmp, mioTurno;
    Puntata attesa;
  };
  // A hand strong enough for sola (2.4 here) also passes the 1.6 asked for a colonna, which is
  // tested first. The "everything" row therefore also relies on possoFareColonna refusing that
  // hand.
  const Caso casi[] = {
      // Low trumps are no poverella: a weak hand that passes.
      {"low trumps", {"1c", "2c", "3b", "4b", "0s", "1s", "2d", "3d"}, 'b', false, true, Puntata::Passa},
      // No trump, nothing above a 4: a poverella, on the turn or not.
      {"poverella out of turn", {"1c", "2c", "3s", "4s", "0s", "1s", "2c", "3c"}, 'd', false, false, Puntata::Poverella},
      {"weak", {"1c", "2c", "5b", "4b", "0s", "1s", "2d", "6d"}, 'c', false, true, Puntata::Passa},
      {"strong trumps", {"9c", "8c", "7c", "3c", "8b", "1s", "2d", "6d"}, 'c', false, true, Puntata::Chiama},
      {"strong, out of turn", {"9c", "8c", "7c", "3c", "8b", "1s", "2d", "6d"}, 'c', false, false, Puntata::Passa},
      {"everything", {"9c", "8c", "7c", "6c", "4c", "9b", "8b", "9s", "8s", "9d"}, 'c', false, true, Puntata::Sola},
      {"colonna", {"9c", "8c", "7c", "6c", "5c", "1b", "2b", "0s"}, 'c', false, true, Puntata::Colonna},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    // Compared as text, so a failure prints the names of the two bids.
    EXPECT_STREQ(nome(decidiPuntata(c.mano, c.trf, 5, c.isCmp, c.mioTurno)), nome(c.attesa));
  }
}

// Over many dealt hands the bot neither always passes nor always calls, and plays alone rarely.
TEST(BotBidding, CallsSomeHandsAndPassesMost) {
  std::mt19937 engine(7);
  const rules::Random r = rules::casualeDa(engine);
  const rules::Giocatori ord{"a", "b", "c", "d", "e"};
  std::map<std::string, int> quante;
  const int mani = 400;
  for (int i = 0; i < mani; ++i) {
    auto d = rules::iniziaPartita(ord, false, "a", r);
    ASSERT_TRUE(d);
    // The key is created at 0 on first use, so a bid that never came up still reads as 0 in the
    // checks below.
    quante[nome(decidiPuntata(d->carteGiocatore[0], rules::seme(d->briscola), 5, false, true))]++;
  }
  // With 400 hands the integer bounds are: more than 20 and fewer than 200 calls, more than 133
  // passes, fewer than 40 sola and colonna together.
  EXPECT_GT(quante["chiama"], mani / 20);
  EXPECT_LT(quante["chiama"], mani / 2);
  EXPECT_GT(quante["passa"], mani / 3);
  EXPECT_LT(quante["sola"] + quante["colonna"], mani / 10);
}

TEST(BotMonte, TakesWhatIsBetterAndAlwaysSomething) {
  struct Caso {
    const char* nome;
    Carte mano, monte;
    Carte prendi, metti;
  };
  // First row: the monte sorts to 7c (7.25), 8d (5), 1s, 2b and the hand to 1b, 2s, 3d, all worth
  // 0; the third pair is 0 against 0, no gain, so the exchange stops at two. Second row: 1s is
  // worth less than 8b, but the first pair is taken without comparing.
  const Caso casi[] = {
      {"two good cards", {"9c", "8c", "1b", "2s", "3d"}, {"7c", "8d", "1s", "2b"}, {"7c", "8d"}, {"1b", "2s"}},
      {"nothing better: still one card", {"9c", "8c", "9b", "8b", "9d"}, {"1s", "2s", "3b", "4d"}, {"1s"}, {"8b"}},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    const Scambio s = scegliScambio(c.mano, c.monte, 'c');
    EXPECT_EQ(s.prendi.size(), s.metti.size());
    EXPECT_FALSE(s.prendi.empty());
    for (const auto& x : s.prendi) EXPECT_NE(std::find(c.monte.begin(), c.monte.end(), x), c.monte.end());
    for (const auto& x : s.metti) EXPECT_NE(std::find(c.mano.begin(), c.mano.end(), x), c.mano.end());
    EXPECT_EQ(s.prendi.size(), c.prendi.size());
    if (c.prendi.size() == 2) {
      EXPECT_EQ(s.prendi, c.prendi);
      EXPECT_EQ(s.metti, c.metti);
    }
  }
}

TEST(BotCompanion, CallsACardTheHandLacksTrumpFirst) {
  const Carte maniglie{"9d", "9b", "9c", "9s"};
  EXPECT_EQ(scegliCompagno({"9c", "9s", "1b"}, maniglie, 'b'), "9b");
  // The trump 9c is already held, so suit length decides: two cards in d against one in b.
  EXPECT_EQ(scegliCompagno({"9c", "9s", "1b", "2d", "3d"}, maniglie, 'c'), "9d");  // longest in denari
  EXPECT_EQ(scegliCompagno({"9c", "9s", "9d", "9b"}, maniglie, 'c'), "");
}

// A position: the bot `utente` with its hand, the cards already on the table.
rules::VistaTavolo posizione(Carte mano, std::map<std::string, rules::Carta> tavola, const std::string& primo,
                             char trf, std::vector<std::string> sqA = {""}, std::vector<std::string> sqB = {""}) {
  rules::VistaTavolo v;
  v.utente = "io";
  v.giocatoriStanza = {"a", "b", "io", "c"};
  v.cMan = std::move(mano);
  // Each seat has an entry even before it plays; "" is not a card, so a leader with "" means the
  // bot opens the trick.
  v.carteATerra = {{"a", ""}, {"b", ""}, {"io", ""}, {"c", ""}};
  for (auto& [k, c] : tavola) v.carteATerra[k] = c;
  v.primoDiMano = primo;
  v.trf = trf;
  v.sqA = std::move(sqA);
  v.sqB = std::move(sqB);
  return v;
}

Carta gioca(const rules::VistaTavolo& v) {
  // The draw is fixed at 0.0, which picks the first of equally good cards and makes each row
  // repeatable.
  const Carte giocabili = rules::carteGiocabili(v.cMan, rules::cartaGiocabile(v));
  return scegliCarta(v, giocabili, [] { return 0.0; });
}

TEST(BotPlay, ChoosesAsAPlayerWould) {
  struct Caso {
    const char* nome;
    rules::VistaTavolo v;
    Carta attesa;
  };
  // In the second row three trumps out of four cards pass the test for a long suit (3 * 2 >= 4),
  // and 9b is the top trump. In the third, three cards are down at a table of four, so the bot is
  // last and the cheaper winner is enough.
  const Caso casi[] = {
      {"leads its cheapest card, not a trump", posizione({"9b", "1c", "8s", "2d"}, {}, "io", 'b'), "1c"},
      {"long in trumps with the top one: draws trumps",
       posizione({"9b", "8b", "3b", "1c"}, {}, "io", 'b'), "9b"},
      {"last, an opponent winning: takes with the cheapest winner",
       posizione({"9s", "8s", "1c"}, {{"c", "7s"}, {"a", "2s"}, {"b", "1s"}}, "c", 'b'), "8s"},
      {"last, a partner winning: loads it with points",
       posizione({"8c", "2c", "1d"}, {{"c", "9s"}, {"a", "3s"}, {"b", "1s"}}, "c", 'b', {"io", "c"}, {"a", "b"}),
       "8c"},
      {"cannot win: throws its cheapest",
       posizione({"8d", "2c", "7d"}, {{"c", "9s"}}, "c", 'b'), "2c"},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(gioca(c.v), c.attesa);
  }
}

// Whole hands of every man for himself: one bot against three players who throw a random legal
// card. The bot only ever plays legal cards and takes clearly more points than they do.
TEST(BotPlay, LegalAlwaysAndBetterThanRandomPlay) {
  std::mt19937 engine(11);
  const rules::Random r = rules::casualeDa(engine);
  const rules::Giocatori ord{"io", "a", "b", "c"};
  const int mani = 300;
  double puntiBot = 0, puntiAltri = 0;
  for (int h = 0; h < mani; ++h) {
    auto d = rules::iniziaPartita(ord, false, ord[h % 4], r);
    ASSERT_TRUE(d);
    const char trf = rules::seme(d->briscola);
    // Shadows the count of 300 hands: inside this loop `mani` is what each player still holds, and
    // the count is visible again after it.
    std::map<std::string, Carte> mani;
    std::map<std::string, Carte> prese;
    for (size_t i = 0; i < ord.size(); ++i) mani[ord[i]] = d->carteGiocatore[i];
    std::string primo = ord[h % 4];
    // One trick takes one card from each player, so testing the leader's hand is enough to end the
    // deal.
    while (!mani[primo].empty()) {
      std::map<std::string, rules::Carta> tavola{{"io", ""}, {"a", ""}, {"b", ""}, {"c", ""}};
      std::string chi = primo;
      for (int k = 0; k < 4; ++k) {
        rules::VistaTavolo v;
        v.utente = chi;
        v.giocatoriStanza = ord;
        v.cMan = mani[chi];
        v.carteATerra = tavola;
        v.primoDiMano = primo;
        v.trf = trf;
        v.sqA = {""};
        v.sqB = {""};
        const Carte giocabili = rules::carteGiocabili(v.cMan, rules::cartaGiocabile(v));
        ASSERT_FALSE(giocabili.empty());
        rules::Carta c = chi == "io" ? scegliCarta(v, giocabili, r)
                                     : giocabili[static_cast<size_t>(rules::interoCasuale(r, static_cast<int>(giocabili.size())))];
        // Must come before the erase below, which needs an iterator to a card really in the hand.
        ASSERT_NE(std::find(giocabili.begin(), giocabili.end(), c), giocabili.end()) << c;
        auto& m = mani[chi];
        m.erase(std::find(m.begin(), m.end(), c));
        tavola[chi] = c;
        chi = rules::prossimo(ord, chi);
      }
      const std::string w = rules::vincenteMano(tavola, primo, trf).giocatore;
      for (auto& [nome, c] : tavola) prese[w].push_back(c);
      primo = w;
    }
    for (const auto& g : ord) {
      const int p = rules::contaPunti(prese[g], 4);
      (g == "io" ? puntiBot : puntiAltri) += p;
    }
  }
  // puntiAltri sums three players over 300 hands, hence the division by 900. If they average 10
  // points, the bot must average more than 11.5.
  const double mediaBot = puntiBot / mani, mediaAltri = puntiAltri / (3.0 * mani);
  EXPECT_GT(mediaBot, mediaAltri * 1.15) << "bot " << mediaBot << ", random players " << mediaAltri;
}

}  // namespace
}  // namespace tarvola::bot
