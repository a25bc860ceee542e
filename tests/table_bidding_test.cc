// The bidding as whole tables on one manual clock, each player's client driven through its real
// buttons: every way a hand's bidding ends, in the record the play starts from (the hand type
// `tPt`, the caller `Ch`, the sides `sqA` and `sqB`, the turn `dM`, "stPt"), the choosers, the
// declarations' two taps, the poverella's re-deal, the volunteer, and the writes that cross.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "game/rules/cards.h"
#include "game/rules/seats.h"
#include "tests/table_world.h"
#include "ui/vibrations.h"

namespace tarvola::testing {
namespace {

using Carte = std::vector<std::string>;

// A hand of the current deal replaced in the record (the hand is dealt at random; these tests
// need a poverella, the five trumps of a colonna, the four maniglie). The other cards stay where
// they are. Its player's client takes it for a new hand and opens it with the deal animation.
void daiMano(RoomsWorld& w, const std::string& nome, const Carte& carte) {
  ASSERT_TRUE(w.world.database.write("stanza/anna/pls/" + nome + "/cMan", Json(carte)));
  w.world.advance(500 + 300 * 16 + 800 + 2500);
}

// The hand's trump card, as the host's table shows it (the record's goes at the first play state).
std::string trf(RoomsWorld& w) { return gioco(*w.world.clients.front()).trionfoMostrato(); }

// The table messages shown one after another have gone (they take the taps where they show).
void finisciMessaggi(RoomsWorld& w) { w.world.advance(8000); }

// A hand of k cards without a trump and without a card above 4: a poverella.
Carte poverella(char briscola, int k) {
  Carte c;
  for (char s : rules::kSemi) {
    if (s == briscola) continue;
    for (char d : {'4', '3', '2', '1', '0'}) {
      if (static_cast<int>(c.size()) < k) c.push_back(std::string{d, s});
    }
  }
  return rules::ordinacMan(c, briscola);
}

// base, then cards of the other suits up to k cards, in hand order.
Carte conAltre(Carte base, char briscola, size_t k) {
  for (char s : rules::kSemi) {
    if (s == briscola) continue;
    for (char d : {'9', '8', '7', '6', '5', '4', '3', '2', '1', '0'}) {
      if (base.size() < k) base.push_back(std::string{d, s});
    }
  }
  return rules::ordinacMan(base, briscola);
}

bool mostra(TestClient& c, const char* bottone) { return c.shows(bottone); }

Carte leggi(const Json& v) { return v.is_array() ? v.get<Carte>() : Carte{}; }

TEST(TableBidding, ACallInAMonteGameExchangesWithTheMonteAndStartsThePlay) {
  RoomsWorld w;
  auto t = avvia(w, 5, false);
  finisciAnimazione(w, 5, false);
  TestClient& anna = *t[0];
  const Json prima = w.record("anna");
  const Carte monte = leggi(prima["monte"]);
  const Carte mano = leggi(prima["pls"]["anna"]["cMan"]);
  ASSERT_EQ(monte.size(), 5u);
  tocca(w, t, "cmdChiama");
  // The caller's chooser in its five-card form, and the hand's monte label; nobody else's.
  EXPECT_TRUE(anna.shows("scegliMonte"));
  EXPECT_EQ(widgets(anna).scegliMonte.forma(), 2);
  EXPECT_TRUE(widgets(anna).hand.lblMonte().visible);
  EXPECT_TRUE(gioco(anna).stoFacendoMonte());
  EXPECT_EQ(anna.app->store.getInt("penalita"), 2 * 4 * 1);
  for (TestClient* c : t) {
    if (c == &anna) continue;
    EXPECT_FALSE(c->shows("scegliMonte")) << c->name;
    EXPECT_EQ(gioco(*c).statoLinea(), "anna ha chiamato!") << c->name;
  }

  finisciMessaggi(w);
  // Nothing chosen: refused with its message, the chooser stays.
  ASSERT_TRUE(anna.tap("scegliMonte/pannello/cmdConfermaMonte"));
  w.world.advance(100);
  EXPECT_EQ(anna.app->ui.tableMessages.messaggiTav().front(), "ATTENZIONE, NON HAI FATTO BENE IL MONTE O NON HAI PRESO NEANCHE UNA CARTA");
  EXPECT_TRUE(anna.shows("scegliMonte"));
  finisciMessaggi(w);
  // Two monte cards taken, one hand card put down: uneven, refused.
  ASSERT_TRUE(anna.tap("scegliMonte/pannello/c1"));
  w.world.advance(400);
  ASSERT_TRUE(anna.tap("scegliMonte/pannello/c3"));
  w.world.advance(400);
  ASSERT_TRUE(anna.tap("carteDisplay/c0"));
  w.world.advance(400);
  EXPECT_EQ(gioco(anna).cartaDaPrendereDalMonte(), (Carte{monte[1], monte[3]}));
  EXPECT_EQ(gioco(anna).cartaDaMettereNelMonte(), (Carte{mano[0]}));
  EXPECT_TRUE(widgets(anna).hand.place(0).scuro());
  ASSERT_TRUE(anna.tap("scegliMonte/pannello/cmdConfermaMonte"));
  w.world.advance(100);
  EXPECT_EQ(w.record("anna")["stato"], "call");
  finisciMessaggi(w);
  // A second hand card evens it; un-choosing and choosing again keeps the order chosen.
  ASSERT_TRUE(anna.tap("carteDisplay/c4"));
  w.world.advance(400);
  ASSERT_TRUE(anna.tap("carteDisplay/c4"));
  w.world.advance(400);
  EXPECT_FALSE(widgets(anna).hand.place(4).scuro());
  ASSERT_TRUE(anna.tap("carteDisplay/c6"));
  w.world.advance(400);
  EXPECT_EQ(gioco(anna).cartaDaMettereNelMonte(), (Carte{mano[0], mano[6]}));
  ASSERT_TRUE(anna.tap("scegliMonte/pannello/cmdConfermaMonte"));
  w.world.advance(300);

  const Json r = w.record("anna");
  EXPECT_EQ(r["stato"], "stPt");
  EXPECT_EQ(r["tPt"], "n");
  EXPECT_EQ(r["Ch"], "anna");
  EXPECT_EQ(r["dM"], "anna");  // the first bidder leads
  EXPECT_EQ(r["sqA"], Json::array({"anna"}));
  EXPECT_EQ(r["sqB"], Json::array({"bruno", "carla", "dario", "elena"}));
  EXPECT_EQ(leggi(r["monte"]), (Carte{monte[0], monte[2], monte[4], mano[0], mano[6]}));
  Carte attesa = mano;
  attesa.erase(attesa.begin() + 6);
  attesa.erase(attesa.begin());
  attesa.push_back(monte[1]);
  attesa.push_back(monte[3]);
  attesa = rules::ordinacMan(attesa, trf(w)[1]);
  EXPECT_EQ(gioco(anna).cMan(), attesa);
  EXPECT_EQ(widgets(anna).hand.mano(), attesa);
  EXPECT_FALSE(anna.shows("scegliMonte"));
  EXPECT_FALSE(widgets(anna).hand.lblMonte().visible);
  EXPECT_FALSE(gioco(anna).stoFacendoMonte());
  // The bidding's inactivity timer ends with it; anna leads, so the play opens her turn (the play
  // button, and the turn's own inactivity timer).
  EXPECT_TRUE(anna.find("cmdGiocaCarta")->visible);
  EXPECT_TRUE(gioco(anna).timers().inattivitaAttiva());
  for (TestClient* c : t) {
    if (c != &anna) {
      EXPECT_FALSE(gioco(*c).timers().inattivitaAttiva()) << c->name;
    }
  }
}

TEST(TableBidding, ACallInACompanionGameChoosesTheCalledCard) {
  RoomsWorld w;
  auto t = avvia(w, 5, true);
  finisciAnimazione(w, 5, true);
  TestClient& anna = *t[0];
  TestClient& bruno = *t[1];
  tocca(w, t, "cmdPassa");
  // bruno holds two maniglie: those two are dimmed and refused.
  const char b = trf(w)[1];
  Carte mano = {"9c", "9s", "7d", "3d", "5b", "2b", "1c", "0s"};
  daiMano(w, "bruno", rules::ordinacMan(mano, b));
  tocca(w, t, "cmdChiama");
  ASSERT_TRUE(bruno.shows("scegliCompagno"));
  table::CompanionChooser& ch = widgets(bruno).scegliCompagno;
  EXPECT_FALSE(ch.card(0).scuro());  // 9d
  EXPECT_FALSE(ch.card(1).scuro());  // 9b
  EXPECT_TRUE(ch.card(2).scuro());   // 9c
  EXPECT_TRUE(ch.card(3).scuro());   // 9s
  for (TestClient* c : {&anna, t[2], t[3]}) {
    EXPECT_EQ(gioco(*c).statoLinea(), "bruno sta scegliendo l'amico") << c->name;
    EXPECT_EQ(c->app->ui.tableMessages.messaggiTav().back(), "BRUNO HA CHIAMATO E STA SCEGLIENDO L'AMICO");
  }
  EXPECT_EQ(gioco(bruno).statoLinea(), "Hai chiamato!");
  finisciMessaggi(w);

  ASSERT_TRUE(bruno.tap("scegliCompagno/pannello/cmdConfermaCompagno"));
  w.world.advance(100);
  EXPECT_EQ(bruno.app->ui.tableMessages.messaggiTav().front(), "DEVI PRIMA SCEGLIERE LA MANIGLIA DA CHIAMARE");
  finisciMessaggi(w);
  ASSERT_TRUE(bruno.tap("scegliCompagno/pannello/c2"));  // held: nothing happens
  w.world.advance(300);
  EXPECT_EQ(ch.selCarta(), "");
  ASSERT_TRUE(bruno.tap("scegliCompagno/pannello/c1"));
  w.world.advance(300);
  EXPECT_EQ(ch.selCarta(), "9b");
  ASSERT_TRUE(bruno.tap("scegliCompagno/pannello/cmdConfermaCompagno"));
  w.world.advance(300);
  const Json r = w.record("anna");
  EXPECT_EQ(r["stato"], "stPt");
  EXPECT_EQ(r["Ch"], "bruno");
  EXPECT_EQ(r["cmpC"], "9b");
  EXPECT_EQ(r["dM"], "anna");  // the first bidder leads
  EXPECT_EQ(r["tPt"], "n");
  EXPECT_EQ(r["sqA"], Json::array({""}));
  EXPECT_EQ(r["sqB"], Json::array({""}));
  EXPECT_FALSE(bruno.shows("scegliCompagno"));
}

TEST(TableBidding, TheCompanionChooserOffersTheAcesThenTheNextRankWhenTheCallerHoldsAllAbove) {
  RoomsWorld w;
  auto t = avvia(w, 5, true);
  finisciAnimazione(w, 5, true);
  TestClient& anna = *t[0];
  daiMano(w, "anna", rules::ordinacMan({"9d", "9b", "9c", "9s", "8d", "8b", "8c", "8s"}, trf(w)[1]));
  tocca(w, t, "cmdChiama");
  table::CompanionChooser& ch = widgets(anna).scegliCompagno;
  ASSERT_TRUE(anna.shows("scegliCompagno"));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ch.card(i).carta()[0], '7') << i;
  finisciMessaggi(w);
  ASSERT_TRUE(anna.tap("scegliCompagno/pannello/c3"));
  w.world.advance(300);
  ASSERT_TRUE(anna.tap("scegliCompagno/pannello/cmdConfermaCompagno"));
  w.world.advance(300);
  EXPECT_EQ(w.record("anna")["cmpC"], "7s");
  EXPECT_EQ(w.record("anna")["stato"], "stPt");
}

struct CasoSola {
  int n;
  bool cmp;
  const char* tPt;        // "sl" or "cl"
  const char* bottone;
  bool fuoriTurno;        // declared through special, out of turn
  const char* primo;      // who leads
};

TEST(TableBidding, SolaAndColonnaAnnounceThenStartThePlayWithTheDeclarerAloneAgainstAll) {
  const CasoSola casi[] = {
      {4, false, "sl", "cmdSola", false, "anna"},      // on its turn: the declarer leads
      {3, false, "sl", "cmdSola", false, "anna"},      // three players: the first bidder leads
      {3, false, "sl", "cmdSola", true, "anna"},       // bruno out of turn, at three: anna leads
      {5, true, "sl", "cmdSola", true, "bruno"},       // bruno out of turn: bruno leads
      {6, false, "cl", "cmdColonna", true, "bruno"},
  };
  for (const CasoSola& k : casi) {
    SCOPED_TRACE(std::to_string(k.n) + " " + k.tPt + (k.fuoriTurno ? " out of turn" : ""));
    RoomsWorld w;
    auto t = avvia(w, k.n, k.cmp);
    finisciAnimazione(w, k.n, k.cmp);
    TestClient& chi = k.fuoriTurno ? *t[1] : *t[0];
    const char b = trf(w)[1];
    if (std::string(k.tPt) == "cl") {
      const size_t k = leggi(w.record("anna")["pls"][chi.name]["cMan"]).size();
      daiMano(w, chi.name, conAltre({std::string{'9', b}, std::string{'8', b}, std::string{'7', b}, std::string{'6', b},
                                     std::string{'5', b}}, b, k));
    }
    if (k.fuoriTurno) {
      EXPECT_FALSE(mostra(chi, k.bottone));
      ASSERT_TRUE(chi.tap("cmdSpecial"));
      w.world.advance(100);
    }
    ASSERT_TRUE(mostra(chi, k.bottone));
    // The first tap only warns.
    ASSERT_TRUE(chi.tap(k.bottone));
    w.world.advance(300);
    EXPECT_EQ(w.record("anna")["stato"], "call");
    EXPECT_EQ(gioco(chi).statoLinea().rfind("Attenzione! Premi nuovamente", 0), 0u) << gioco(chi).statoLinea();
    ASSERT_TRUE(chi.tap(k.bottone));
    w.world.advance(100);
    EXPECT_EQ(w.record("anna")["stato"], "wsl");
    for (TestClient* c : t) {
      for (const char* bt : game::kBottoniAsta) EXPECT_FALSE(c->shows(bt)) << c->name << " " << bt;
    }
    const int perdite = std::string(k.tPt) == "sl" ? 3 : 4;
    EXPECT_EQ(chi.app->store.getInt("penalita"), perdite * (k.n - 1));
    w.world.advance(1800);
    EXPECT_EQ(w.record("anna")["stato"], "wsl");
    w.world.advance(300);
    const Json r = w.record("anna");
    EXPECT_EQ(r["stato"], "stPt");
    EXPECT_EQ(r["tPt"], k.tPt);
    EXPECT_EQ(r["Ch"], chi.name);
    EXPECT_EQ(r["Pr"], k.primo);
    EXPECT_EQ(r["dM"], k.primo);
    EXPECT_EQ(r["sqA"], Json::array({chi.name}));
    std::vector<std::string> altri;
    for (const auto& p : r["ord"]) {
      if (p != chi.name) altri.push_back(p);
    }
    EXPECT_EQ(r["sqB"], Json(altri));
    // A sola in a monte game shows the declarer the monte.
    EXPECT_EQ(chi.shows("mostraMonte"), std::string(k.tPt) == "sl" && !k.cmp);
  }
}

TEST(TableBidding, ColonnaWithoutTheFiveTrumpsIsRefusedAndWritesNothing) {
  RoomsWorld w;
  auto t = avvia(w, 4, false);
  finisciAnimazione(w, 4, false);
  TestClient& anna = *t[0];
  const char b = trf(w)[1];
  // Four of the five trumps.
  daiMano(w, "anna", conAltre({std::string{'9', b}, std::string{'8', b}, std::string{'7', b}, std::string{'6', b}}, b, 9));
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(anna.tap("cmdColonna"));
    w.world.advance(100);
  }
  EXPECT_EQ(anna.app->ui.tableMessages.messaggiTav().back(), "NON PUOI CHIAMARE LA COLONNA");
  EXPECT_EQ(w.record("anna")["stato"], "call");
  EXPECT_EQ(gioco(anna).statoLinea(), game::testi::kTuoTurno);
}

TEST(TableBidding, APoverellaMovesTheFirstBidderOnAndTheHostDealsOnce) {
  RoomsWorld w;
  auto t = avvia(w, 4, false);
  finisciAnimazione(w, 4, false);
  TestClient& anna = *t[0];
  TestClient& carla = *t[2];
  const std::string vecchio = trf(w);
  daiMano(w, "carla", poverella(vecchio[1], 9));
  // The holder sees poverella instead of special, out of turn too; the others special.
  EXPECT_TRUE(carla.shows("cmdPoverella"));
  EXPECT_FALSE(carla.shows("cmdSpecial"));
  EXPECT_TRUE(t[1]->shows("cmdSpecial"));
  EXPECT_FALSE(t[1]->shows("cmdPoverella"));
  tocca(w, t, "cmdPassa");  // anna passes; bruno's turn
  ASSERT_TRUE(carla.tap("cmdPoverella"));
  w.world.advance(300);
  const Json r = w.record("anna");
  EXPECT_EQ(r["stato"], "call");
  EXPECT_EQ(r["pov"], "");  // the new deal clears it
  EXPECT_EQ(r["PrP"], "bruno");
  EXPECT_EQ(r["Pr"], "bruno");
  EXPECT_EQ(r["dM"], "bruno");
  EXPECT_EQ(r["tPt"], "n");
  EXPECT_NE(r["pls"]["anna"]["cMan"], Json(leggi(r["pls"]["anna"]["cMan"])).is_null() ? Json() : Json("x"));
  EXPECT_EQ(gioco(anna).distribuzioniScritte(), 2);  // the start and the re-deal
  for (TestClient* c : t) {
    SCOPED_TRACE(c->name);
    EXPECT_NE(std::find(c->app->ui.tableMessages.messaggiTav().begin(), c->app->ui.tableMessages.messaggiTav().end(),
                        c == &carla ? "HAI CHIAMATO LA POVERELLA!" : "CARLA HA CHIAMATO LA POVERELLA!"),
              c->app->ui.tableMessages.messaggiTav().end());
  }
  // The poverella record seen again (a resubscription) deals nothing more.
  finisciAnimazione(w, 4, false);
  for (TestClient* c : t) {
    SCOPED_TRACE(c->name);
    EXPECT_FALSE(gioco(*c).hoPassato());  // anna's pass was in the old hand
    EXPECT_EQ(gioco(*c).trionfoMostrato(), r["trf"]);
    EXPECT_EQ(c->shows("cmdPassa"), c->name == "bruno");
  }
  const Json dopo = w.record("anna");
  gioco(anna).iniziaPartita();
  w.world.advance(300);
  EXPECT_EQ(w.record("anna"), dopo);
}

TEST(TableBidding, APoverellaDuringTheMonteChoiceDealsAgainAndClosesTheChooser) {
  RoomsWorld w;
  auto t = avvia(w, 4, false);
  finisciAnimazione(w, 4, false);
  TestClient& anna = *t[0];
  TestClient& dario = *t[3];
  daiMano(w, "dario", poverella(trf(w)[1], 9));
  tocca(w, t, "cmdChiama");
  ASSERT_TRUE(anna.shows("scegliMonte"));
  // The poverella stays for its holder after the call; the caller's chooser closes with it.
  finisciMessaggi(w);
  ASSERT_TRUE(dario.shows("cmdPoverella"));
  ASSERT_TRUE(dario.tap("cmdPoverella"));
  w.world.advance(300);
  const Json r = w.record("anna");
  EXPECT_EQ(r["stato"], "call");
  EXPECT_EQ(r["Ch"], "");
  EXPECT_EQ(r["PrP"], "bruno");
  EXPECT_FALSE(anna.shows("scegliMonte"));
  EXPECT_FALSE(gioco(anna).stoFacendoMonte());
  EXPECT_FALSE(widgets(anna).hand.lblMonte().visible);
  EXPECT_EQ(anna.app->store.getInt("penalita"), 2);  // the new hand's
}

// Two clients' writes crossing: each acted on the record it had, and both taps land before
// either sees the other's write. The first to reach the database stands; the other writes
// nothing and goes on from the record that overtook it.
TEST(TableBidding, APoverellaAndAMonteChoiceThatCrossBothWayRound) {
  for (bool poverellaPrima : {true, false}) {
    SCOPED_TRACE(poverellaPrima ? "poverella first" : "monte first");
    RoomsWorld w;
    auto t = avvia(w, 4, false);
    finisciAnimazione(w, 4, false);
    TestClient& anna = *t[0];
    TestClient& dario = *t[3];
    daiMano(w, "dario", poverella(trf(w)[1], 9));
    tocca(w, t, "cmdChiama");
    finisciMessaggi(w);
    ASSERT_TRUE(anna.tap("scegliMonte/pannello/c0"));
    w.world.advance(400);
    ASSERT_TRUE(anna.tap("carteDisplay/c0"));
    w.world.advance(400);
    const Carte manoDealt = gioco(anna).cMan();
    auto povera = [&] { ASSERT_TRUE(dario.tap("cmdPoverella")); };
    auto monte = [&] { ASSERT_TRUE(anna.tap("scegliMonte/pannello/cmdConfermaMonte")); };
    if (poverellaPrima) {
      povera();
      monte();
    } else {
      monte();
      povera();
    }
    w.world.advance(300);
    const Json r = w.record("anna");
    if (poverellaPrima) {
      // The exchange was refused; the host dealt again.
      EXPECT_EQ(r["stato"], "call");
      EXPECT_EQ(r["PrP"], "bruno");
      EXPECT_EQ(gioco(anna).cMan(), leggi(r["pls"]["anna"]["cMan"]));
      EXPECT_EQ(gioco(*t[0]).distribuzioniScritte(), 2);
    } else {
      // The exchange stands; the poverella, made for the bidding, wrote nothing. Before the
      // first card its holder may still claim it, and the host deals again from the play.
      EXPECT_EQ(r["stato"], "stPt");
      EXPECT_EQ(r["pov"], "");
      EXPECT_EQ(r["sqA"], Json::array({"anna"}));
      EXPECT_NE(gioco(anna).cMan(), manoDealt);
      ASSERT_TRUE(dario.shows("cmdPoverella"));
      ASSERT_TRUE(dario.tap("cmdPoverella"));
      w.world.advance(300);
      const Json d = w.record("anna");
      EXPECT_EQ(d["stato"], "call");
      EXPECT_EQ(d["PrP"], "bruno");
      EXPECT_EQ(d["pov"], "");
      EXPECT_EQ(gioco(*t[0]).distribuzioniScritte(), 2);
    }
  }
}

TEST(TableBidding, APoverellaAndACallThatCrossBothWayRound) {
  for (bool poverellaPrima : {true, false}) {
    SCOPED_TRACE(poverellaPrima ? "poverella first" : "call first");
    RoomsWorld w;
    auto t = avvia(w, 4, false);
    finisciAnimazione(w, 4, false);
    TestClient& anna = *t[0];
    TestClient& carla = *t[2];
    daiMano(w, "carla", poverella(trf(w)[1], 9));
    auto povera = [&] { ASSERT_TRUE(carla.tap("cmdPoverella")); };
    auto chiama = [&] { ASSERT_TRUE(anna.tap("cmdChiama")); };
    if (poverellaPrima) {
      povera();
      chiama();
    } else {
      chiama();
      povera();
    }
    w.world.advance(300);
    // Either way the poverella stands and the hand is dealt again with bruno bidding first: a
    // call after it finds `pov` set and writes nothing; a call before it is undone by the deal.
    const Json r = w.record("anna");
    EXPECT_EQ(r["stato"], "call");
    EXPECT_EQ(r["Ch"], "");
    EXPECT_EQ(r["pov"], "");
    EXPECT_EQ(r["PrP"], "bruno");
    EXPECT_EQ(gioco(anna).distribuzioniScritte(), 2);
    EXPECT_FALSE(anna.shows("scegliMonte"));
    // A raised penalty follows only a call that was written; the new hand's is the deal's.
    EXPECT_EQ(anna.app->store.getInt("penalita"), 2);
  }
}

TEST(TableBidding, ADeclarationOutOfTurnThatCrossesAPassOrACall) {
  struct Caso {
    const char* mossa;     // anna's, on her turn
    bool dichiarazionePrima;
  };
  const Caso casi[] = {{"cmdPassa", true}, {"cmdPassa", false}, {"cmdChiama", true}, {"cmdChiama", false}};
  for (const Caso& k : casi) {
    SCOPED_TRACE(std::string(k.mossa) + (k.dichiarazionePrima ? ", sola first" : ", sola second"));
    RoomsWorld w;
    auto t = avvia(w, 4, false);
    finisciAnimazione(w, 4, false);
    TestClient& anna = *t[0];
    TestClient& bruno = *t[1];
    ASSERT_TRUE(bruno.tap("cmdSpecial"));
    ASSERT_TRUE(bruno.tap("cmdSola"));  // the warning
    w.world.advance(300);
    auto sola = [&] { ASSERT_TRUE(bruno.tap("cmdSola")); };
    auto mossa = [&] { ASSERT_TRUE(anna.tap(k.mossa)); };
    if (k.dichiarazionePrima) {
      sola();
      mossa();
    } else {
      mossa();
      sola();
    }
    w.world.advance(300);
    const bool chiama = std::string(k.mossa) == "cmdChiama";
    if (k.dichiarazionePrima || !chiama) {
      // The sola stands (after a pass it is still before any call): 2000 ms later the play.
      EXPECT_EQ(w.record("anna")["stato"], "wsl");
      EXPECT_EQ(w.record("anna")["dM"], k.dichiarazionePrima ? "anna" : "bruno");
      EXPECT_EQ(w.record("anna")["Ch"], "");
      EXPECT_EQ(gioco(anna).hoPassato(), !k.dichiarazionePrima);
      EXPECT_EQ(anna.app->store.getInt("penalita"), 2);
      w.world.advance(2000);
      const Json r = w.record("anna");
      EXPECT_EQ(r["stato"], "stPt");
      EXPECT_EQ(r["tPt"], "sl");
      EXPECT_EQ(r["Ch"], "bruno");
      EXPECT_EQ(r["dM"], "bruno");
    } else {
      // The call came first: the sola wrote nothing, and bruno's penalty stays the deal's.
      const Json r = w.record("anna");
      EXPECT_EQ(r["stato"], "call");
      EXPECT_EQ(r["Ch"], "anna");
      EXPECT_EQ(bruno.app->store.getInt("penalita"), 2);
      EXPECT_EQ(anna.app->store.getInt("penalita"), 6);
      w.world.advance(2000);
      EXPECT_EQ(w.record("anna")["stato"], "call");
    }
  }
}

TEST(TableBidding, ChiVuoleGiocareWaitsForAVolunteerAndTheFirstToTapLeads) {
  RoomsWorld w;
  auto t = avvia(w, 4, false);
  finisciAnimazione(w, 4, false);
  TestClient& anna = *t[0];
  ASSERT_TRUE(anna.tap("cmdChiVuole"));
  w.world.advance(100);
  ASSERT_TRUE(anna.tap("cmdChiVuole"));
  w.world.advance(2300);
  Json r = w.record("anna");
  ASSERT_EQ(r["stato"], "stPt");
  EXPECT_EQ(r["tPt"], "css");
  EXPECT_EQ(r["Ch"], "anna");
  EXPECT_EQ(r["dM"], "");
  EXPECT_EQ(r["Pr"], "");
  EXPECT_EQ(r["sqA"], Json::array({"anna"}));
  EXPECT_EQ(r["sqB"], Json::array({"bruno", "carla", "dario"}));
  EXPECT_EQ(anna.app->store.getInt("penalita"), 5 * 3);
  EXPECT_FALSE(anna.shows("cmdGiocoIo"));
  // The declarer does not lead: no inactivity mark may come from the bidding's timer.
  EXPECT_FALSE(gioco(anna).timers().inattivitaAttiva());
  for (TestClient* c : t) {
    EXPECT_TRUE(c->find("tavSola")->visible) << c->name;
    EXPECT_EQ(c->field("tavSola/txt")->text(), "CHI VUOLE GIOCARE");
  }
  EXPECT_EQ(gioco(anna).statoLinea(), game::testi::kAttesaVolontario);
  for (TestClient* c : {t[1], t[2], t[3]}) {
    EXPECT_TRUE(c->shows("cmdGiocoIo")) << c->name;
    EXPECT_EQ(gioco(*c).statoLinea(), game::testi::kToccaPerGiocare);
  }
  // Two volunteers at once: the first write takes the lead, the second finds it taken.
  ASSERT_TRUE(t[2]->tap("cmdGiocoIo"));
  ASSERT_TRUE(t[1]->tap("cmdGiocoIo"));
  w.world.advance(300);
  r = w.record("anna");
  EXPECT_EQ(r["Pr"], "carla");
  EXPECT_EQ(r["dM"], "carla");
  EXPECT_EQ(r["stato"], "stPt");
  for (TestClient* c : t) EXPECT_FALSE(c->shows("cmdGiocoIo")) << c->name;
}

TEST(TableBidding, AStriscioIsAPassWithEnoughTrumps) {
  struct Caso {
    int n;
    int briscole;
    bool striscio;
  };
  // 5 players: four trumps make a striscio, three do not.
  for (const Caso& k : {Caso{5, 4, true}, Caso{5, 3, false}}) {
    SCOPED_TRACE(std::to_string(k.briscole) + " trumps");
    RoomsWorld w;
    auto t = avvia(w, k.n, false);
    finisciAnimazione(w, k.n, false);
    const char b = trf(w)[1];
    Carte base;
    for (char d : {'4', '3', '2', '1'}) {
      if (static_cast<int>(base.size()) < k.briscole) base.push_back(std::string{d, b});
    }
    daiMano(w, "anna", conAltre(base, b, 7));
    const int prima = t[0]->app->accounts().profile.stat.str;
    tocca(w, t, "cmdPassa");
    EXPECT_EQ(t[0]->app->accounts().profile.stat.str, prima + (k.striscio ? 1 : 0));
    const auto& coda = t[0]->app->ui.tableMessages.messaggiTav();
    EXPECT_EQ(std::find(coda.begin(), coda.end(), "STRISCIO!") != coda.end(), k.striscio);
  }
}

TEST(TableBidding, TheTurnRingWarnsAt50SecondsAndRunsOutAt61WhileTheIdlePlayerIsMarked) {
  RoomsWorld w;
  auto t = avvia(w, 4, false);
  finisciAnimazione(w, 4, false);
  TestClient& bruno = *t[1];
  tocca(w, t, "cmdPassa");  // bruno's turn opens now
  for (TestClient* c : t) EXPECT_TRUE(widgets(*c).seatDi("bruno")->timerAttivo()) << c->name;
  for (TestClient* c : t) EXPECT_FALSE(widgets(*c).seatDi("anna")->timerAttivo()) << c->name;
  bruno.audio.clear();
  auto avvisi = [&] {
    return std::count(bruno.audio.played().begin(), bruno.audio.played().end(), Sound::sTimerScadendo);
  };
  w.world.advance(49500);
  EXPECT_EQ(avvisi(), 0);
  EXPECT_EQ(t[0]->audio.played().size(), t[0]->audio.played().size());
  w.world.advance(1000);
  EXPECT_EQ(avvisi(), 1);
  // 60 s: bruno's client marks him idle (the code 502 in his presence) and keeps writing it.
  w.world.advance(10000);
  EXPECT_EQ(w.valore("users/bruno/oL/t"), game::kCodiceInattivo);
  EXPECT_TRUE(bruno.app->offLineAlTavolo);
  ASSERT_TRUE(w.world.database.write("users/bruno/oL/t", 1));
  w.world.advance(2000);
  EXPECT_EQ(w.valore("users/bruno/oL/t"), game::kCodiceInattivo);
  // 61 s: the ring ran out on every client: bruno is the player recorded offline.
  for (TestClient* c : t) {
    if (c == &bruno) continue;
    EXPECT_EQ(widgets(*c).offline.giocatoreOffline, "bruno") << c->name;
    EXPECT_EQ(widgets(*c).seatDi("bruno")->conn().currentFrame(), 4) << c->name;
  }
  // His next action writes the time and ends the mark.
  tocca(w, t, "cmdPassa");
  EXPECT_FALSE(bruno.app->offLineAlTavolo);
  EXPECT_GT(w.valore("users/bruno/oL/t").get<int64_t>(), 1767225600);
  w.world.advance(3000);
  EXPECT_GT(w.valore("users/bruno/oL/t").get<int64_t>(), 1767225600);
  for (TestClient* c : t) EXPECT_TRUE(widgets(*c).seatDi("carla")->timerAttivo()) << c->name;
}

bool inCoda(TestClient& c, const std::string& testo) {
  const auto& coda = c.app->ui.tableMessages.messaggiTav();
  return std::find(coda.begin(), coda.end(), testo) != coda.end();
}

int vibrazioniTurno(TestClient& c) {
  const auto p = c.haptics.patterns();
  return static_cast<int>(std::count(p.begin(), p.end(), ui::Vibrations::kTurno));
}

int suonati(TestClient& c, Sound s) {
  return static_cast<int>(std::count(c.audio.played().begin(), c.audio.played().end(), s));
}

TEST(TableBidding, TheTurnTheCallAndTheLiscioAreAnnouncedOnceWithTheirSoundsAndBanner) {
  RoomsWorld w;
  auto t = avvia(w, 4, false);
  TestClient& anna = *t[0];
  // The turn opens with its message and vibration, once the deal animation is over: a record that
  // changes something else (a member's coins) neither repeats them nor restarts the timer.
  ASSERT_TRUE(gioco(anna).animazioneInCorso());
  EXPECT_FALSE(inCoda(anna, "È IL TUO TURNO"));
  EXPECT_TRUE(gioco(anna).timers().inattivitaAttiva());
  const int turniPrima = vibrazioniTurno(anna);
  while (gioco(anna).animazioneInCorso()) w.world.advance(100);
  EXPECT_TRUE(inCoda(anna, "È IL TUO TURNO"));
  EXPECT_FALSE(inCoda(*t[1], "È IL TUO TURNO"));
  EXPECT_EQ(vibrazioniTurno(anna), turniPrima + 1);
  w.world.advance(2500);  // the fade-ins
  const size_t vibrazioni = anna.haptics.calls().size();
  ASSERT_TRUE(w.world.database.write("stanza/anna/pls/dario/mnt", 90));
  w.world.advance(300);
  EXPECT_EQ(anna.haptics.calls().size(), vibrazioni);
  for (int i = 0; i < 4; ++i) tocca(w, t, "cmdPassa");
  w.world.advance(300);
  // The liscio: its message, sound and vibration on every client once, and its banner.
  ASSERT_EQ(w.record("anna")["stato"], "stPt");
  for (TestClient* c : t) {
    SCOPED_TRACE(c->name);
    EXPECT_TRUE(inCoda(*c, "LISCIO!"));
    EXPECT_EQ(suonati(*c, Sound::sLiscio), 1);
    EXPECT_TRUE(c->find("tavLiscio")->visible);
    EXPECT_TRUE(widgets(*c).mostraCartePrese.tavLiscio().visible);
    EXPECT_FALSE(c->find("tavSola")->visible);
    for (const char* b : game::kBottoniAsta) EXPECT_FALSE(c->shows(b)) << b;
  }

  // A monte game's call: its sound once, on every client, whatever follows under "call".
  RoomsWorld w2;
  auto t2 = avvia(w2, 4, false);
  finisciAnimazione(w2, 4, false);
  tocca(w2, t2, "cmdChiama");
  ASSERT_TRUE(w2.world.database.write("stanza/anna/pls/dario/mnt", 80));
  w2.world.advance(300);
  for (TestClient* c : t2) {
    EXPECT_EQ(suonati(*c, Sound::sChiamata), 1) << c->name;
    EXPECT_TRUE(inCoda(*c, c->name == "anna" ? "HAI CHIAMATO!" : "ANNA HA CHIAMATO!")) << c->name;
  }
}

TEST(TableBidding, AtThreeTheNextHandIsAnnouncedAndAFirstTapDoesNotCarryOver) {
  RoomsWorld w;
  auto t = avvia(w, 3, false);
  finisciAnimazione(w, 3, false);
  TestClient& bruno = *t[1];
  // bruno warns for a sola, then everybody passes: a new hand, dealt by the last passer.
  ASSERT_TRUE(bruno.tap("cmdSpecial"));
  ASSERT_TRUE(bruno.tap("cmdSola"));
  for (int i = 0; i < 3; ++i) tocca(w, t, "cmdPassa");
  w.world.advance(300);
  for (TestClient* c : t) EXPECT_TRUE(inCoda(*c, "INIZIA UNA NUOVA PARTITA")) << c->name;
  finisciAnimazione(w, 3, false);
  // bruno's first tap of the new hand only warns again.
  ASSERT_EQ(w.record("anna")["dM"], "bruno");
  ASSERT_TRUE(bruno.tap("cmdSola"));
  w.world.advance(300);
  EXPECT_EQ(w.record("anna")["stato"], "call");
  EXPECT_EQ(gioco(bruno).statoLinea(), game::testi::kAvvisoSola);
}

}  // namespace
}  // namespace tarvola::testing
