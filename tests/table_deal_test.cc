// The deal as whole tables: the host deals the game's first hand once, as one write, and every
// client opens it on its table screen (its hand, the trump view, the turn, the deal animation and
// the buttons fading in at its end; the first bidder is told its turn only then). The start check
// tells the players when no deal arrives.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "game/rules/cards.h"
#include "game/rules/deal.h"
#include "game/rules/seats.h"
#include "tests/table_world.h"
#include "ui/vibrations.h"

namespace tarvola::testing {
namespace {

struct Caso {
  int n;
  bool cmp;
};

TEST(TableDeal, EveryPlayerCountInBothModesDealsEveryCardOnceAndEveryClientOpensItsHand) {
  const Caso casi[] = {{3, false}, {4, false}, {5, false}, {5, true}, {6, false},
                       {6, true},  {7, false}, {7, true},  {8, true}};
  for (const Caso& caso : casi) {
    SCOPED_TRACE(std::to_string(caso.n) + (caso.cmp ? " companion" : " monte"));
    RoomsWorld w;
    auto t = avvia(w, caso.n, caso.cmp);
    const Json r = w.record("anna");
    ASSERT_EQ(r["stato"], "call");
    EXPECT_EQ(r["isCmp"], caso.cmp ? "si" : "no");
    EXPECT_EQ(r["tPt"], "n");
    EXPECT_EQ(r["Ch"], "");
    EXPECT_EQ(r["pov"], "");
    const auto dims = rules::dimensioniMano(caso.n, caso.cmp);
    ASSERT_TRUE(dims.has_value());
    const std::vector<std::string> ord = r["ord"].get<std::vector<std::string>>();
    const std::string trf = r["trf"];

    // Every card of the deck, less the ones taken out, once: in a hand or in the monte.
    std::multiset<std::string> visti;
    for (const std::string& p : ord) {
      const auto mano = r["pls"][p]["cMan"].get<std::vector<std::string>>();
      EXPECT_EQ(static_cast<int>(mano.size()), dims->k) << p;
      EXPECT_EQ(mano, rules::ordinacMan(mano, trf[1])) << p << ": written in hand order";
      EXPECT_EQ(r["pls"][p]["cPrs"], Json::array({""}));
      EXPECT_EQ(r["pls"][p]["pnt"], p == "anna" ? "si" : "no");
      visti.insert(mano.begin(), mano.end());
    }
    const auto monte = r.contains("monte") ? r["monte"].get<std::vector<std::string>>() : std::vector<std::string>{};
    EXPECT_EQ(static_cast<int>(monte.size()), dims->m);
    visti.insert(monte.begin(), monte.end());
    std::multiset<std::string> atteso;
    for (const auto& c : rules::mazzo()) {
      if (std::find(dims->tolte.begin(), dims->tolte.end(), c) == dims->tolte.end()) atteso.insert(c);
    }
    EXPECT_EQ(visti, atteso);
    // The trump card: the monte's last card, or in the hand of the player before the first bidder.
    if (caso.cmp) {
      const std::string titolare = rules::precedente(ord, r["PrP"].get<std::string>());
      const auto mano = r["pls"][titolare]["cMan"].get<std::vector<std::string>>();
      EXPECT_NE(std::find(mano.begin(), mano.end(), trf), mano.end());
    } else {
      ASSERT_FALSE(monte.empty());
      EXPECT_EQ(trf, monte.back());
    }
    // The dealer's message where cards were taken out (the dealer alone shows it).
    if (!dims->messaggio.empty()) {
      std::string maiuscolo = dims->messaggio;
      std::transform(maiuscolo.begin(), maiuscolo.end(), maiuscolo.begin(), ::toupper);
      EXPECT_EQ(t[0]->msgBoxText(), maiuscolo);
      EXPECT_EQ(t[1]->msgBoxText(), "");
    }

    // Every client opened the hand: nothing of it shows during the deal animation...
    const std::string dM = r["dM"];
    for (TestClient* c : t) {
      SCOPED_TRACE(c->name);
      EXPECT_EQ(c->screen(), screen::tavoloPer(caso.n));
      EXPECT_EQ(gioco(*c).cMan(), r["pls"][c->name]["cMan"].get<std::vector<std::string>>());
      EXPECT_TRUE(gioco(*c).animazioneInCorso());
      EXPECT_EQ(widgets(*c).hand.place(0).alpha, 0);
      EXPECT_EQ(widgets(*c).semeTavolo.alpha, 0);
      if (c->name == dM) {
        EXPECT_TRUE(c->find("cmdPassa")->visible);
        EXPECT_FALSE(c->tap("cmdPassa"));  // still faded out
      }
    }
    // ...and all of it once the animation ended and the buttons faded in.
    finisciAnimazione(w, caso.n, caso.cmp);
    for (TestClient* c : t) {
      SCOPED_TRACE(c->name);
      table::TableWidgets& tw = widgets(*c);
      EXPECT_FALSE(gioco(*c).animazioneInCorso());
      EXPECT_TRUE(gioco(*c).primaAnimazioniCarteFatta());
      EXPECT_EQ(tw.hand.mano(), gioco(*c).cMan());
      for (int i = 0; i < 12; ++i) EXPECT_EQ(tw.hand.place(i).alpha, 1) << i;
      EXPECT_EQ(tw.semeTavolo.alpha, 1);
      EXPECT_EQ(gioco(*c).trf(), trf[1]);
      EXPECT_EQ(tw.trionfo.forma(), caso.cmp ? 2 : 1);
      EXPECT_EQ(gioco(*c).trionfoMostrato(), trf);
      EXPECT_EQ(gioco(*c).dM(), dM);
      ASSERT_NE(tw.seatDi(dM), nullptr);
      const bool mioTurno = c->name == dM;
      EXPECT_EQ(gioco(*c).statoLinea(), mioTurno ? game::testi::kTuoTurno : dM + " sta pensando...");
      for (const char* b : game::kBottoniTurno) {
        EXPECT_EQ(c->find(b)->visible, mioTurno) << b;
        EXPECT_EQ(c->find(b)->alpha, 1) << b;
      }
    }
    int scritte = 0;
    for (TestClient* c : t) scritte += gioco(*c).distribuzioniScritte();
    EXPECT_EQ(scritte, 1);
  }
}

int vibrazioniTurno(TestClient& c) {
  const auto p = c.haptics.patterns();
  return static_cast<int>(std::count(p.begin(), p.end(), ui::Vibrations::kTurno));
}

// The hand being dealt, followed on the manual clock until its deal animation ends: nobody is told
// that it is its turn while the cards fly, and then the first bidder alone is, once.
void nessunTurnoDuranteLaDistribuzione(RoomsWorld& w, const std::vector<TestClient*>& t) {
  const std::string dM = w.record("anna")["dM"];
  TestClient& primo = client(t, dM);
  std::map<std::string, int> vibrazioni;
  for (TestClient* c : t) vibrazioni[c->name] = vibrazioniTurno(*c);
  ASSERT_TRUE(gioco(primo).animazioneInCorso());
  int momenti = 0;
  while (gioco(primo).animazioneInCorso()) {
    ++momenti;
    for (TestClient* c : t) {
      SCOPED_TRACE(c->name + " during the deal, at " + std::to_string(w.world.clock.nowMs()));
      EXPECT_EQ(gioco(*c).statoLinea(), c == &primo ? "" : dM + " sta pensando...");
      EXPECT_FALSE(messaggioTav(*c, "È il tuo turno"));
      EXPECT_EQ(vibrazioniTurno(*c), vibrazioni[c->name]);
    }
    w.world.advance(100);
  }
  EXPECT_GE(momenti, 20);  // the deal took its time: at least 2 s of it were looked at
  for (TestClient* c : t) {
    SCOPED_TRACE(c->name + " after the deal");
    const bool mioTurno = c == &primo;
    EXPECT_EQ(gioco(*c).statoLinea(), mioTurno ? game::testi::kTuoTurno : dM + " sta pensando...");
    EXPECT_EQ(messaggioTav(*c, "È il tuo turno"), mioTurno);
    EXPECT_EQ(vibrazioniTurno(*c), vibrazioni[c->name] + (mioTurno ? 1 : 0));
  }
  // A record that changes something else during the turn tells it no more; the buttons fade in.
  ASSERT_TRUE(w.world.database.write("stanza/anna/pls/" + dM + "/mnt", 90));
  w.world.advance(2500);
  EXPECT_EQ(gioco(primo).statoLinea(), game::testi::kTuoTurno);
  EXPECT_EQ(vibrazioniTurno(primo), vibrazioni[dM] + 1);
}

TEST(TableDeal, TheFirstBidderIsToldItsTurnOnlyOnceTheCardsAreOnScreen) {
  for (const Caso& caso : {Caso{3, false}, Caso{5, true}, Caso{8, true}}) {
    SCOPED_TRACE(std::to_string(caso.n) + (caso.cmp ? " companion" : " monte"));
    RoomsWorld w;
    auto t = avvia(w, caso.n, caso.cmp);
    ASSERT_EQ(w.record("anna")["stato"], "call");
    nessunTurnoDuranteLaDistribuzione(w, t);
    if (caso.n != 3) continue;
    // At three, everybody passes and the last passer deals again: the new hand's first bidder,
    // whose turn opens during the new deal, is told at its end too.
    for (int i = 0; i < 3; ++i) tocca(w, t, "cmdPassa");
    ASSERT_EQ(w.record("anna")["stato"], "call");
    ASSERT_EQ(gioco(*t[0]).distribuzioniScritte() + gioco(*t[1]).distribuzioniScritte() +
                  gioco(*t[2]).distribuzioniScritte(),
              2);
    nessunTurnoDuranteLaDistribuzione(w, t);
  }
}

TEST(TableDeal, OneStartIsDealtOnceEvenWhenTheTriggerIsSeenTwiceOrByTwoClients) {
  RoomsWorld w;
  auto t = avvia(w, 4, false);
  finisciAnimazione(w, 4, false);
  const Json primo = w.record("anna");
  ASSERT_EQ(primo["stato"], "call");
  // The host's deal seen again, and a guest that takes itself for the dealer: the record is no
  // longer this game's "start", so neither writes.
  gioco(*t[0]).iniziaPartita();
  gioco(*t[1]).iniziaPartita();
  w.world.advance(500);
  EXPECT_EQ(w.record("anna"), primo);
  EXPECT_EQ(gioco(*t[0]).distribuzioniScritte(), 1);
  EXPECT_EQ(gioco(*t[1]).distribuzioniScritte(), 0);
  EXPECT_FALSE(gioco(*t[0]).animazioneInCorso());

  // A new game's "start" that two clients both take as theirs to deal, their writes crossing:
  // exactly one deal lands, and every client opens that one.
  // (Every client follows the new game from the moment its start is written.)
  const std::vector<std::string> ord = primo["ord"].get<std::vector<std::string>>();
  Json nuovo = primo;
  nuovo["stato"] = "start";
  nuovo["id"] = 777;
  ASSERT_TRUE(w.world.database.write("stanza/anna", nuovo));
  for (TestClient* c : t) c->app->tavolo.entra(rooms::TableStart{"anna", 777, ord, c == t[0] || c == t[1]});
  w.world.advance(300);
  const Json secondo = w.record("anna");
  ASSERT_EQ(secondo["stato"], "call");
  EXPECT_EQ(secondo["id"], 777);
  EXPECT_EQ(gioco(*t[0]).distribuzioniScritte() + gioco(*t[1]).distribuzioniScritte(), 2);  // 1 before, 1 now
  finisciAnimazione(w, 4, false);
  EXPECT_EQ(w.record("anna"), secondo);
  for (TestClient* c : t) {
    SCOPED_TRACE(c->name);
    EXPECT_EQ(gioco(*c).cMan(), secondo["pls"][c->name]["cMan"].get<std::vector<std::string>>());
    EXPECT_EQ(gioco(*c).trionfoMostrato(), secondo["trf"]);
    EXPECT_EQ(widgets(*c).hand.mano(), gioco(*c).cMan());
  }
}

TEST(TableDeal, TheDevelopersTestSwitchDealsTwoCardsEach) {
  RoomsWorld w;
  std::vector<TestClient*> t;
  for (int i = 0; i < 4; ++i) t.push_back(&w.giocatore(kNomiTavolo[i]));
  // The host's main menu: the developer controls, then "TEST: SI".
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(t[0]->tap("sfn"));
  ASSERT_TRUE(t[0]->tap("cmdTest"));
  ASSERT_TRUE(t[0]->app->_test);
  w.crea(*t[0]);
  for (int i = 1; i < 4; ++i) w.entraDalPub(*t[i], "anna");
  w.world.advance(1500);
  for (int i = 1; i < 4; ++i) w.pronto(*t[i]);
  w.world.advance(6000);
  w.premi(*t[0], "cmdStartPartita", 5500);
  const Json r = w.record("anna");
  ASSERT_EQ(r["stato"], "call");
  for (const auto& p : r["ord"]) EXPECT_EQ(r["pls"][p.get<std::string>()]["cMan"].size(), 2u) << p;
  EXPECT_EQ(r["monte"].size(), 4u);  // the monte and the trump card as usual
  EXPECT_EQ(r["trf"], r["monte"][3]);
  finisciAnimazione(w, 4, false);
  for (TestClient* c : t) EXPECT_EQ(widgets(*c).hand.mano().size(), 2u) << c->name;
}

TEST(TableDeal, WithoutADealTheStartCheckTellsThePlayersToLeaveWithoutPaying) {
  RoomsWorld w;
  auto t = avvia(w, 3, false);
  // A guest whose table follows a game that never gets dealt (a room whose host never deals).
  ASSERT_TRUE(w.world.database.write("stanza/zeta", Json{{"stato", "start"}, {"id", 555},
                                                         {"ord", {"zeta", "bruno", "carla"}},
                                                         {"pls", {{"bruno", {{"mnt", 100}}}}}}));
  TestClient& bruno = *t[1];
  bruno.app->tavolo.entra(rooms::TableStart{"zeta", 555, {"zeta", "bruno", "carla"}, false});
  w.world.advance(3900);
  EXPECT_EQ(gioco(bruno).statoLinea(), game::testi::kStaPerCominciare);
  EXPECT_EQ(bruno.field("lblStato")->text(), game::testi::kStaPerCominciare);
  w.world.advance(200);
  EXPECT_EQ(gioco(bruno).statoLinea(), game::testi::kErroreStato);
  EXPECT_FALSE(bruno.msgBoxText().empty());
  EXPECT_EQ(bruno.field("lblStato")->text(), game::testi::kErroreStato);
  // A dealt table passes its check.
  EXPECT_EQ(gioco(*t[2]).statoLinea(), std::string("anna sta pensando..."));
}

TEST(TableBidding, PassesGoRoundToALiscioThatTheFirstBidderLeads) {
  RoomsWorld w;
  auto t = avvia(w, 4, false);
  finisciAnimazione(w, 4, false);
  ASSERT_EQ(w.record("anna")["dM"], "anna");
  // Out of turn nothing happens: the buttons do not show, and the handler refuses.
  EXPECT_FALSE(t[1]->tap("cmdPassa"));
  gioco(*t[1]).fcmdPassa();
  w.world.advance(300);
  EXPECT_EQ(w.record("anna")["dM"], "anna");

  tocca(w, t, "cmdPassa");
  EXPECT_EQ(w.record("anna")["dM"], "bruno");
  EXPECT_TRUE(gioco(*t[0]).hoPassato());
  EXPECT_FALSE(t[0]->find("cmdPassa")->visible);
  EXPECT_TRUE(t[1]->find("cmdPassa")->visible);
  EXPECT_EQ(gioco(*t[2]).statoLinea(), "bruno sta pensando...");
  for (TestClient* c : t) EXPECT_EQ(widgets(*c).seatDi("anna")->alpha, 0.3) << c->name;
  tocca(w, t, "cmdPassa");
  tocca(w, t, "cmdPassa");
  EXPECT_EQ(w.record("anna")["dM"], "dario");
  // The last pass: a liscio, and the first bidder, whose turn it is again, starts the play.
  tocca(w, t, "cmdPassa");
  w.world.advance(300);
  const Json r = w.record("anna");
  EXPECT_EQ(r["tPt"], "ls");
  EXPECT_EQ(r["stato"], "stPt");
  EXPECT_EQ(r["dM"], "anna");
  EXPECT_EQ(r["Pr"], "anna");
  EXPECT_EQ(r["sqA"], Json::array({""}));
  EXPECT_EQ(r["sqB"], Json::array({""}));
  EXPECT_EQ(r["Ch"], "");
}

TEST(TableBidding, AtThreeEverybodyPassingDealsANewHandOnceFromTheLastPasser) {
  RoomsWorld w;
  auto t = avvia(w, 3, false);
  finisciAnimazione(w, 3, false);
  const Json prima = w.record("anna");
  for (int i = 0; i < 3; ++i) tocca(w, t, "cmdPassa");
  w.world.advance(300);
  const Json r = w.record("anna");
  EXPECT_EQ(r["stato"], "call");
  EXPECT_EQ(r["Pr"], "bruno");
  EXPECT_EQ(r["dM"], "bruno");
  EXPECT_EQ(r["PrP"], "bruno");
  EXPECT_EQ(r["tPt"], "n");
  EXPECT_NE(r["pls"]["anna"]["cMan"], prima["pls"]["anna"]["cMan"]);
  EXPECT_EQ(gioco(*t[0]).distribuzioniScritte(), 1);  // the start
  EXPECT_EQ(gioco(*t[1]).distribuzioniScritte(), 0);
  EXPECT_EQ(gioco(*t[2]).distribuzioniScritte(), 1);  // carla passed last
  std::set<std::string> carte;
  for (const std::string p : {"anna", "bruno", "carla"}) {
    for (const auto& c : r["pls"][p]["cMan"]) carte.insert(c.get<std::string>());
  }
  for (const auto& c : r["monte"]) carte.insert(c.get<std::string>());
  EXPECT_EQ(carte.size(), 40u);
  // Every client opens the new hand with its animation, and bruno bids first.
  for (TestClient* c : t) EXPECT_TRUE(gioco(*c).animazioneInCorso()) << c->name;
  finisciAnimazione(w, 3, false);
  for (TestClient* c : t) {
    SCOPED_TRACE(c->name);
    EXPECT_FALSE(gioco(*c).hoPassato());
    EXPECT_EQ(widgets(*c).hand.mano(), r["pls"][c->name]["cMan"].get<std::vector<std::string>>());
    EXPECT_EQ(c->find("cmdPassa")->visible, c->name == "bruno");
  }
}

TEST(TableBidding, ACallEndsTheBiddingOnEveryClient) {
  RoomsWorld w;
  auto t = avvia(w, 4, false);
  finisciAnimazione(w, 4, false);
  tocca(w, t, "cmdPassa");
  tocca(w, t, "cmdChiama");
  const Json r = w.record("anna");
  EXPECT_EQ(r["Ch"], "bruno");
  EXPECT_EQ(r["stato"], "call");
  EXPECT_EQ(r["dM"], "bruno");
  EXPECT_EQ(r["tPt"], "n");
  for (TestClient* c : t) {
    SCOPED_TRACE(c->name);
    for (const char* b : game::kBottoniTurno) EXPECT_FALSE(c->find(b)->visible) << b;
    EXPECT_EQ(gioco(*c).statoLinea(), c->name == "bruno" ? std::string("Hai chiamato!") : "bruno ha chiamato!");
  }
}

TEST(TableBidding, ATurnThatAnotherWriteOvertookWritesNothing) {
  RoomsWorld w;
  auto t = avvia(w, 4, false);
  finisciAnimazione(w, 4, false);
  // The turn moves on elsewhere (a re-deal's new first bidder) just as anna taps passa: her
  // client has not seen it, and her pass, made for a turn that is gone, is refused.
  ASSERT_TRUE(w.world.database.write("stanza/anna/dM", "carla"));
  ASSERT_TRUE(t[0]->tap("cmdPassa"));
  w.world.advance(300);
  EXPECT_EQ(w.record("anna")["dM"], "carla");
  EXPECT_FALSE(gioco(*t[0]).hoPassato());  // still in the bidding
  // The same for a call.
  ASSERT_TRUE(w.world.database.write("stanza/anna/dM", "anna"));
  w.world.advance(300);
  ASSERT_TRUE(t[0]->find("cmdChiama")->visible);
  ASSERT_TRUE(w.world.database.write("stanza/anna/dM", "dario"));
  ASSERT_TRUE(t[0]->tap("cmdChiama"));
  w.world.advance(300);
  EXPECT_EQ(w.record("anna")["Ch"], "");
  EXPECT_EQ(w.record("anna")["dM"], "dario");
}

}  // namespace
}  // namespace tarvola::testing
