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

namespace tarvola::testing {
namespace {

using Carte = std::vector<std::string>;

// A hand of the current deal replaced in the record (the hand is dealt at random; these tests
// need a poverella, the five trumps of a colonna, the four maniglie). The other cards stay where
// they are; each client reads its hand from the record's "call".
void daiMano(RoomsWorld& w, const std::string& nome, const Carte& carte) {
  ASSERT_TRUE(w.world.database.write("stanza/anna/pls/" + nome + "/cMan", Json(carte)));
  w.world.advance(100);
}

std::string trf(RoomsWorld& w) { return w.record("anna")["trf"]; }

// The table messages shown one after another have gone (they take the taps where they show).
void finisciMessaggi(RoomsWorld& w) { w.world.advance(8000); }

// A hand of k cards without a trump and without a card above 4: a poverella.
[[maybe_unused]] Carte poverella(char briscola, int k) {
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

}  // namespace
}  // namespace tarvola::testing
