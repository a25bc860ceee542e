// The play as whole tables: every card played through a hand and the play button, each trick
// gathered on every client and booked once by its leader, the monte to the last trick's winner,
// the statistics of a trick, the end of the hand and the way back to the room; the abandon (by a
// player online, paid by an idle one, two at once) and a game closed under the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "app/screen_numbers.h"
#include "game/rules/cards.h"
#include "game/rules/deal.h"
#include "game/rules/legality.h"
#include "game/rules/trick.h"
#include "game/table_play.h"
#include "tests/table_world.h"
#include "ui/find.h"
#include "ui/text_utils.h"

namespace tarvola::testing {
namespace {

// One trick as the players put it down: the leader first.
struct Presa {
  std::vector<std::pair<std::string, std::string>> carte;  // (player, card) in play order
};

struct Mano {
  std::vector<Presa> prese;
  char trf = '\0';
  std::vector<std::string> monte;
};

// Plays the whole hand through the real buttons, each player its first playable card; the
// trick log it returns is what the test checks the clients against.
Mano giocaMano(RoomsWorld& w, const std::vector<TestClient*>& t, char trf, int carteATesta) {
  Mano m;
  m.trf = trf;
  const int n = static_cast<int>(t.size());
  for (int k = 0; k < carteATesta; ++k) {
    Presa p;
    for (int j = 0; j < n; ++j) {
      TestClient* c = diTurno(w, t);
      if (!c) return m;
      const std::string carta = giocaCarta(w, t, "", k + 1 == carteATesta && j + 1 == n);
      if (carta.empty()) return m;
      p.carte.emplace_back(c->name, carta);
    }
    m.prese.push_back(p);
  }
  return m;
}

rules::CarteATerra terra(const Presa& p) {
  rules::CarteATerra c;
  for (const auto& [g, carta] : p.carte) c[g] = carta;
  return c;
}

std::string vincitore(const Presa& p, char trf) {
  return rules::vincenteMano(terra(p), p.carte.front().first, trf).giocatore;
}

int statistica(TestClient& c, const std::string& chiave) {
  return *rules::campoStatistica(c.app->accounts().profile.stat, chiave);
}

struct Caso {
  int n;
  bool cmp;
};

TEST(TablePlay, AWholeLiscioIsPlayedAndBookedOnEveryClientForEveryPlayerCount) {
  const Caso casi[] = {{4, false}, {5, false}, {5, true}, {6, false}, {6, true}, {7, false}, {7, true}, {8, true}};
  for (const Caso& caso : casi) {
    SCOPED_TRACE(std::to_string(caso.n) + (caso.cmp ? " companion" : " monte"));
    RoomsWorld w;
    auto t = avvia(w, caso.n, caso.cmp);
    finisciAnimazione(w, caso.n, caso.cmp);
    const Json dato = w.record("anna");
    const char trf = dato["trf"].get<std::string>()[1];
    const auto dims = rules::dimensioniMano(caso.n, caso.cmp);
    ASSERT_TRUE(dims.has_value());
    std::map<std::string, int> ucc0, arr0;
    for (TestClient* c : t) {
      ucc0[c->name] = statistica(*c, "ucc");
      arr0[c->name] = statistica(*c, "arr");
    }
    liscio(w, t);
    ASSERT_EQ(w.record("anna")["stato"], "stPt");
    // The first play state took away what the bidding left.
    const Json primo = w.record("anna");
    EXPECT_FALSE(primo.contains("trf"));
    for (TestClient* c : t) {
      EXPECT_FALSE(primo["pls"][c->name].contains("cMan")) << c->name;
      EXPECT_FALSE(primo["pls"][c->name].contains("pnt")) << c->name;
    }

    const Mano m = giocaMano(w, t, trf, dims->k);
    ASSERT_EQ(static_cast<int>(m.prese.size()), dims->k);
    const Json r = w.record("anna");
    EXPECT_EQ(r["stato"], "chEnd");

    // What every trick's winner took, in the order the closer books it (the record's player
    // entries), and the monte with the last trick.
    std::map<std::string, std::vector<std::string>> attese;
    std::map<std::string, int> ucc, arr;
    for (const Presa& p : m.prese) {
      const std::string v = vincitore(p, trf);
      for (const auto& [g, carta] : terra(p)) attese[v].push_back(carta);
      const std::string killer = rules::chiHaUcciso(terra(p), p.carte.front().first, trf);
      if (!killer.empty()) ++ucc[killer];
      if (rules::seme(p.carte.front().second) == trf) ++arr[p.carte.front().first];
    }
    const std::string ultimo = vincitore(m.prese.back(), trf);
    if (!caso.cmp) {
      for (const auto& c : dato["monte"]) attese[ultimo].push_back(c.get<std::string>());
    }
    int prenotate = 0;
    for (TestClient* c : t) {
      SCOPED_TRACE(c->name);
      std::vector<std::string> prese;
      for (const auto& x : r["pls"][c->name]["cPrs"]) {
        if (!x.get<std::string>().empty()) prese.push_back(x.get<std::string>());
      }
      EXPECT_EQ(prese, attese[c->name]);
      EXPECT_EQ(r["pls"][c->name]["cG"], "");
      EXPECT_EQ(partita(*c).cPrs().at(c->name), attese[c->name]);
      EXPECT_TRUE(partita(*c).manoFinita());
      EXPECT_EQ(partita(*c).ultimoVincitore(), ultimo);
      EXPECT_EQ(statistica(*c, "ucc") - ucc0[c->name], ucc[c->name]);
      EXPECT_EQ(statistica(*c, "arr") - arr0[c->name], arr[c->name]);
      EXPECT_TRUE(gioco(*c).cMan().empty());
      prenotate += partita(*c).preseScritte();
    }
    EXPECT_EQ(prenotate, dims->k) << "each trick booked once";

    // The way back: the monte shown first in a monte game, then the room screen for everybody.
    const int64_t uscita = caso.cmp ? game::kUscitaMs : game::kUscitaMonteMs;
    w.world.advance(uscita - 750);  // the last card went down 450 ms ago
    for (TestClient* c : t) {
      EXPECT_GE(c->screen(), screen::tavoloPer(caso.n)) << c->name;
      if (!caso.cmp) {
        EXPECT_TRUE(ui::isShown(&widgets(*c).mostraMonte)) << c->name;
      }
      EXPECT_FALSE(widgets(*c).seat(0).timerAttivo()) << c->name;
    }
    w.world.advance(600);
    int somma = 0;
    for (TestClient* c : t) {
      SCOPED_TRACE(c->name);
      EXPECT_EQ(c->screen(), screen::kStanza);
      ASSERT_TRUE(gioco(*c).fineMano().risultato().has_value());
      EXPECT_EQ(gioco(*c).fineMano().risultato()->resoconto, gioco(*t[0]).fineMano().risultato()->resoconto);
      somma += gioco(*c).fineMano().risultato()->resoconto.at(c->name);
    }
    EXPECT_EQ(somma, 0);
  }
}

TEST(TablePlay, TheCallerOfAMonteGameSeesItsMonteBetweenTricksAndTheLastTrickTakesIt) {
  RoomsWorld w;
  auto t = avvia(w, 4, false);
  finisciAnimazione(w, 4, false);
  TestClient& anna = *t[0];
  // anna calls and exchanges one card with the monte through her chooser.
  tocca(w, t, "cmdChiama");
  w.world.advance(8000);  // the call's messages have gone
  ASSERT_TRUE(anna.tap("scegliMonte/pannello/c0"));
  w.world.advance(400);
  ASSERT_TRUE(anna.tap("carteDisplay/c0"));
  w.world.advance(400);
  ASSERT_TRUE(anna.tap("scegliMonte/pannello/cmdConfermaMonte"));
  w.world.advance(300);
  const Json r0 = w.record("anna");
  ASSERT_EQ(r0["stato"], "stPt");
  std::vector<std::string> monte;
  for (const auto& c : r0["monte"]) monte.push_back(c.get<std::string>());
  w.world.advance(8000);
  for (TestClient* c : t) EXPECT_EQ(c->shows("cmdMostraMonte"), c == &anna) << c->name;
  // Between tricks the monte and the taken cards show, each closing the other.
  ASSERT_TRUE(anna.tap("cmdMostraMonte"));
  EXPECT_TRUE(ui::isShown(&widgets(anna).mostraMonte));
  ASSERT_TRUE(anna.tap("cmdMostraPrese"));
  EXPECT_TRUE(ui::isShown(&widgets(anna).mostraCartePrese));
  EXPECT_FALSE(ui::isShown(&widgets(anna).mostraMonte));
  ASSERT_TRUE(anna.tap("cmdMostraMonte"));
  EXPECT_TRUE(ui::isShown(&widgets(anna).mostraMonte));
  EXPECT_FALSE(ui::isShown(&widgets(anna).mostraCartePrese));
  widgets(anna).mostraMonte.hide();
  // The whole hand; the last trick's winner takes the monte anna put down.
  const auto dims = rules::dimensioniMano(4, false);
  ASSERT_TRUE(dims.has_value());
  std::string vincitore;
  for (int k = 0; k < 4 * dims->k; ++k) {
    if (k == 1) {
      ASSERT_TRUE(anna.tap("cmdMostraMonte"));  // a card on the table: refused
      EXPECT_TRUE(messaggioTav(anna, game::testi::kCarteATerra));
      EXPECT_FALSE(ui::isShown(&widgets(anna).mostraMonte));
    }
    ASSERT_FALSE(giocaCarta(w, t, "", k + 1 == 4 * dims->k).empty()) << k;
  }
  const Json r = w.record("anna");
  ASSERT_EQ(r["stato"], "chEnd");
  vincitore = partita(anna).ultimoVincitore();
  std::vector<std::string> prese;
  for (const auto& c : r["pls"][vincitore]["cPrs"]) prese.push_back(c.get<std::string>());
  ASSERT_GE(prese.size(), monte.size());
  EXPECT_EQ(std::vector<std::string>(prese.end() - static_cast<long>(monte.size()), prese.end()), monte);
  int carte = 0;
  for (TestClient* c : t) {
    for (const auto& x : r["pls"][c->name]["cPrs"]) carte += !x.get<std::string>().empty();
  }
  EXPECT_EQ(carte, 40) << "every card of the deck, the monte with the last trick";
}

// A four-player liscio dealt and started: anna leads.
std::vector<TestClient*> inGioco(RoomsWorld& w, int n = 4, bool cmp = false) {
  auto t = avvia(w, n, cmp);
  finisciAnimazione(w, n, cmp);
  liscio(w, t);
  EXPECT_EQ(w.record("anna")["stato"], "stPt");
  return t;
}

TEST(TablePlay, ThePlayButtonWantsACardAndTheViewersWaitForTheTrickToEnd) {
  RoomsWorld w;
  auto t = inGioco(w);
  TestClient& anna = *t[0];
  ASSERT_TRUE(anna.find("cmdGiocaCarta")->visible);
  for (TestClient* c : t) EXPECT_EQ(c->find("cmdGiocaCarta")->visible, c == &anna) << c->name;
  // Nothing selected: the play button says what to do, and nothing is written.
  ASSERT_TRUE(anna.tap("cmdGiocaCarta"));
  EXPECT_TRUE(messaggioTav(anna, game::testi::kTocaPrima));
  w.world.advance(300);
  EXPECT_EQ(w.record("anna")["dM"], "anna");

  // Between tricks the taken cards show (none yet: 0 points).
  ASSERT_TRUE(anna.tap("cmdMostraPrese"));
  EXPECT_TRUE(ui::isShown(&widgets(anna).mostraCartePrese));
  EXPECT_EQ(widgets(anna).mostraCartePrese.txtPunti().text(), "Punti: 0");
  widgets(anna).mostraCartePrese.hide();

  // The leader's selection survives a change of the record that is not a turn (a chat line).
  ASSERT_TRUE(anna.tap("carteDisplay/c0"));
  w.world.advance(150);
  const std::string scelta = widgets(anna).hand.selCarta();
  ASSERT_FALSE(scelta.empty());
  ASSERT_TRUE(w.world.database.write("stanza/anna/pls/dario/msg", "tciao"));
  w.world.advance(100);
  EXPECT_EQ(widgets(anna).hand.selCarta(), scelta);
  // A card on the table: the leader has played, so nobody may look at the taken cards.
  ASSERT_TRUE(anna.tap("cmdGiocaCarta"));
  w.world.advance(300);
  const std::string prima = scelta;
  ASSERT_FALSE(prima.empty());
  EXPECT_EQ(w.record("anna")["pls"]["anna"]["cG"], prima);
  EXPECT_EQ(w.record("anna")["dM"], "bruno");
  TestClient& carla = *t[2];
  ASSERT_TRUE(carla.tap("cmdMostraPrese"));
  EXPECT_TRUE(messaggioTav(carla, game::testi::kCarteATerra));
  EXPECT_FALSE(ui::isShown(&widgets(carla).mostraCartePrese));
  // bruno's turn: his hand dims exactly the cards the play rule refuses after anna's lead.
  TestClient& bruno = *t[1];
  ASSERT_TRUE(bruno.find("cmdGiocaCarta")->visible);
  const std::string requisito = rules::cartaGiocabile(partita(bruno).vista());
  for (int i = 0; i < 12; ++i) {
    const table::CardView& p = widgets(bruno).hand.place(i);
    if (!p.visible || p.carta().empty()) continue;
    EXPECT_EQ(p.scuro(), !rules::giocabile(p.carta(), requisito)) << p.carta() << " under " << requisito;
  }
  for (int i = 0; i < 12; ++i) EXPECT_FALSE(widgets(*t[2]).hand.place(i).scuro()) << "not carla's turn";
  // Every other client shows anna's card on her seat, and the turn ring on bruno's.
  for (TestClient* c : t) {
    if (c == &anna) continue;
    SCOPED_TRACE(c->name);
    EXPECT_EQ(widgets(*c).postoDi("anna")->card().carta(), prima);
    EXPECT_TRUE(widgets(*c).seatDi("bruno")->timerAttivo());
    EXPECT_FALSE(widgets(*c).seatDi("anna")->timerAttivo());
  }
}

TEST(TablePlay, ATrickIsGatheredTowardsItsWinnerAndBookedOnceThoughItsRecordArrivesTwice) {
  RoomsWorld w;
  auto t = inGioco(w);
  giocaCarta(w, t);
  giocaCarta(w, t);
  giocaCarta(w, t);
  // The last card of the trick, and at once another change of the record (a table chat line):
  // the complete trick reaches every client twice.
  TestClient* ultimo = diTurno(w, t);
  ASSERT_NE(ultimo, nullptr);
  table::HandDisplay& h = widgets(*ultimo).hand;
  int i = 0;
  while (i < 12 && (!h.place(i).visible || h.place(i).scuro() || h.place(i).carta().empty())) ++i;
  ASSERT_LT(i, 12);
  ASSERT_TRUE(ultimo->tap("carteDisplay/c" + std::to_string(i)));
  w.world.advance(150);
  ASSERT_TRUE(ultimo->tap("cmdGiocaCarta"));
  ASSERT_TRUE(w.world.database.write("stanza/anna/pls/dario/msg", "tciao"));
  w.world.advance(100);
  const Json r = w.record("anna");
  ASSERT_EQ(r["stato"], "chEnd");
  int carte = 0;
  std::string vincitore;
  for (const auto& [nome, voce] : r["pls"].items()) {
    int k = 0;
    for (const auto& c : voce["cPrs"]) k += !c.get<std::string>().empty();
    if (k > 0) vincitore = nome;
    carte += k;
    EXPECT_EQ(voce["cG"], "") << nome;
  }
  EXPECT_EQ(carte, 4) << "one trick booked once";
  EXPECT_EQ(r["dM"], vincitore);
  EXPECT_EQ(r["Pr"], vincitore);
  EXPECT_EQ(partita(*t[0]).preseScritte(), 1);
  // Every client gathers the trick towards the winner's place (seat 0 on the winner's own client),
  // with the take sound once the cards move.
  for (TestClient* c : t) c->audio.clear();
  w.world.advance(1500 + 500 - 100);
  for (TestClient* c : t) {
    const auto& p = c->audio.played();
    EXPECT_EQ(std::count(p.begin(), p.end(), Sound::sPresa), 1) << c->name;
  }
  for (TestClient* c : t) {
    SCOPED_TRACE(c->name);
    EXPECT_TRUE(partita(*c).animazionePresaInCorso());
    table::TableWidgets& v = widgets(*c);
    const table::TableCardPlace& meta = c->name == vincitore ? v.posto(0) : *v.postoDi(vincitore);
    for (int k = 0; k < v.players(); ++k) {
      EXPECT_NEAR(v.posto(k).x, meta.x, 1);
      EXPECT_NEAR(v.posto(k).y, meta.y, 1);
    }
    EXPECT_EQ(gioco(*c).statoLinea(), c->name == vincitore ? std::string(game::testi::kHaiPresoStato)
                                                            : "Prende " + vincitore + ", è il suo turno");
  }
  // 2200 ms after: every place back where the layout put it, empty; 2500 ms after the trick's
  // end the winner leads.
  w.world.advance(300);
  for (TestClient* c : t) {
    SCOPED_TRACE(c->name);
    EXPECT_FALSE(partita(*c).animazionePresaInCorso());
    table::TableWidgets& v = widgets(*c);
    for (int k = 0; k < v.players(); ++k) {
      EXPECT_EQ(v.posto(k).x, v.posizioniCarte()[k].x);
      EXPECT_EQ(v.posto(k).card().carta(), "");
    }
    EXPECT_FALSE(c->find("cmdGiocaCarta")->visible);
  }
  w.world.advance(400);
  for (TestClient* c : t) EXPECT_EQ(c->find("cmdGiocaCarta")->visible, c->name == vincitore) << c->name;
}

TEST(TablePlay, ThePartnerIsRevealedByTheCalledCardMidHand) {
  RoomsWorld w;
  auto t = avvia(w, 5, true);
  finisciAnimazione(w, 5, true);
  TestClient& anna = *t[0];
  // anna calls, and her companion chooser calls a card that another player holds.
  tocca(w, t, "cmdChiama");
  ASSERT_TRUE(anna.shows("scegliCompagno"));
  const Json dato = w.record("anna");
  table::CompanionChooser& ch = widgets(anna).scegliCompagno;
  std::string chiamata, partner;
  int scelta = -1;
  for (int i = 0; i < 4 && scelta < 0; ++i) {
    const std::string c = ch.card(i).carta();
    for (TestClient* p : t) {
      if (p == &anna) continue;
      for (const auto& x : dato["pls"][p->name]["cMan"]) {
        if (x == c) {
          scelta = i;
          chiamata = c;
          partner = p->name;
        }
      }
    }
  }
  ASSERT_GE(scelta, 0) << "the seeded deal gives another player a card the chooser offers";
  w.world.advance(8000);  // the table messages over the chooser have gone
  ASSERT_TRUE(anna.tap("scegliCompagno/pannello/c" + std::to_string(scelta)));
  w.world.advance(200);
  ASSERT_TRUE(anna.tap("scegliCompagno/pannello/cmdConfermaCompagno"));
  w.world.advance(300);
  ASSERT_EQ(w.record("anna")["stato"], "stPt");
  ASSERT_EQ(w.record("anna")["cmpC"], chiamata);
  const std::string nome = game::nomeCartaChiamata(chiamata);
  for (TestClient* c : t) {
    EXPECT_TRUE(messaggioTav(*c, (c == &anna ? "Hai chiamato " : "anna ha chiamato ") + nome)) << c->name;
  }
  EXPECT_TRUE(widgets(anna).hand.cartaChiamata().visible);
  EXPECT_EQ(widgets(anna).hand.cartaChiamata().carta(), chiamata);
  w.world.advance(8000);  // the table messages have gone
  // The hand goes on until the partner plays the called card: then everybody knows the sides.
  for (int k = 0; k < 40 && w.record("anna").value("cmp", "") == ""; ++k) {
    TestClient* c = diTurno(w, t);
    ASSERT_NE(c, nullptr);
    std::string carta;
    if (c->name == partner) {
      for (int i = 0; i < 12; ++i) {
        const auto& p = widgets(*c).hand.place(i);
        if (p.visible && p.carta() == chiamata && !p.scuro()) carta = chiamata;
      }
    }
    ASSERT_FALSE(giocaCarta(w, t, carta).empty());
  }
  const Json r = w.record("anna");
  ASSERT_EQ(r["cmp"], partner);
  EXPECT_EQ(r["sqA"], Json::array({partner, "anna"}));
  std::vector<std::string> difesa;
  for (TestClient* c : t) {
    if (c->name != partner && c != &anna) difesa.push_back(c->name);
  }
  EXPECT_EQ(r["sqB"], Json(difesa));
  w.world.advance(300);
  for (TestClient* c : t) {
    SCOPED_TRACE(c->name);
    EXPECT_EQ(partita(*c).cmp(), partner);
    for (TestClient* s : t) {
      const bool evidenziato = s == &anna || s->name == partner;
      EXPECT_EQ(widgets(*c).seatDi(s->name)->rettangolo().currentFrame() == 2, evidenziato) << s->name;
    }
  }
  EXPECT_FALSE(widgets(anna).hand.cartaChiamata().visible);
}

// The resoconto every client settled: the same on all, summing to zero.
std::map<std::string, int> resoconto(const std::vector<TestClient*>& t) {
  std::map<std::string, int> r;
  for (TestClient* c : t) {
    const auto& ris = gioco(*c).fineMano().risultato();
    EXPECT_TRUE(ris.has_value()) << c->name;
    if (!ris) continue;
    if (r.empty()) r = ris->resoconto;
    EXPECT_EQ(ris->resoconto, r) << c->name;
  }
  int somma = 0;
  for (const auto& [n, u] : r) somma += u;
  EXPECT_EQ(somma, 0);
  return r;
}

TEST(TableAbandon, APlayerOnlineClosesTheTableAndPaysForIt) {
  RoomsWorld w;
  auto t = inGioco(w);
  giocaCarta(w, t);
  TestClient& carla = *t[2];
  // Nobody is offline: the plain confirmation; staying closes it and writes nothing.
  EXPECT_EQ(apriAbbandono(w, carla), "");
  ASSERT_TRUE(carla.tap("_abbandona/pannello/cmdRimani"));
  w.world.advance(300);
  EXPECT_EQ(w.record("anna")["stato"], "stPt");
  apriAbbandono(w, carla);
  ASSERT_TRUE(carla.tap("_abbandona/pannello/cmdAbbandonaTavolo"));
  w.world.advance(300);
  const Json r = w.record("anna");
  EXPECT_EQ(r["stato"], "abb");
  EXPECT_EQ(r["Abb"], "carla");
  EXPECT_EQ(r["Off"], "");
  EXPECT_EQ(r["init"], "n");
  EXPECT_EQ(partita(carla).abbandoniScritti(), 1);
  for (TestClient* c : t) {
    EXPECT_EQ(c->screen(), screen::kStanza) << c->name;
    EXPECT_EQ(partita(*c).stoAbbandonando(), c == &carla) << c->name;
  }
  // A liscio's unit is 2: carla pays 3 x 2, every other player gains 2.
  const auto u = resoconto(t);
  EXPECT_EQ(u.at("carla"), -6);
  EXPECT_EQ(u.at("anna"), 2);
}

TEST(TableAbandon, AnIdlePlayerIsMarkedEveryTwoSecondsAndPaysWhenTheOthersCloseTheTable) {
  RoomsWorld w;
  auto t = inGioco(w);
  TestClient& anna = *t[0];
  // anna leads and does not play: a minute later she is idle, the code written again every 2 s.
  // (her turn opened when the liscio started, less than a second ago) Her own ring warns with
  // the ticking of a turn running out after 50 s; nobody else's does.
  auto ticchettii = [](TestClient& c) {
    const auto& p = c.audio.played();
    return std::count(p.begin(), p.end(), Sound::sTimerScadendo);
  };
  w.world.advance(49000);
  for (TestClient* c : t) EXPECT_EQ(ticchettii(*c), 0) << c->name;
  w.world.advance(1000);
  for (TestClient* c : t) EXPECT_EQ(ticchettii(*c), c == &anna ? 1 : 0) << c->name;
  w.world.advance(game::kInattivitaMs - 1000 - 50000);
  EXPECT_NE(w.valore("users/anna/oL/t"), game::kCodiceInattivo);
  w.world.advance(1000);
  EXPECT_EQ(w.valore("users/anna/oL/t"), game::kCodiceInattivo);
  EXPECT_TRUE(anna.app->offLineAlTavolo);
  ASSERT_TRUE(w.world.database.write("users/anna/oL/t", 7));
  w.world.advance(game::kRipetiInattivoMs);
  EXPECT_EQ(w.valore("users/anna/oL/t"), game::kCodiceInattivo);
  // Her card clears the mark: the time once, then no more codes.
  giocaCarta(w, t);
  EXPECT_FALSE(anna.app->offLineAlTavolo);
  const int64_t ora = w.valore("users/anna/oL/t").get<int64_t>();
  EXPECT_GT(ora, 600);
  w.world.advance(3 * game::kRipetiInattivoMs);
  EXPECT_GT(w.valore("users/anna/oL/t").get<int64_t>(), 600);

  // bruno does not play either: his turn ring runs out on every other seat, and the table may
  // close with him paying.
  w.world.advance(61000 + 500);
  TestClient& dario = *t[3];
  EXPECT_EQ(widgets(dario).offline.giocatoreOffline, "bruno");
  EXPECT_EQ(apriAbbandono(w, dario), std::string("bruno") + game::testi::kOfflinePaga);
  ASSERT_TRUE(dario.tap("_abbandona/pannello/cmdAbbandonaTavolo"));
  w.world.advance(300);
  const Json r = w.record("anna");
  EXPECT_EQ(r["stato"], "abb");
  EXPECT_EQ(r["Abb"], "dario");
  EXPECT_EQ(r["Off"], "bruno");
  const auto u = resoconto(t);
  EXPECT_EQ(u.at("bruno"), -6);
  EXPECT_EQ(u.at("dario"), 2);
  // Back in the room bruno is marked no more.
  TestClient& bruno = *t[1];
  EXPECT_EQ(bruno.screen(), screen::kStanza);
  EXPECT_FALSE(bruno.app->offLineAlTavolo);
  w.world.advance(3 * game::kRipetiInattivoMs);
  EXPECT_GT(w.valore("users/bruno/oL/t").get<int64_t>(), 600);
}

TEST(TableAbandon, TwoPlayersAbandoningAtOnceCloseTheTableOnceAndBothSettleFromTheRecord) {
  RoomsWorld w;
  auto t = inGioco(w);
  giocaCarta(w, t);
  TestClient& carla = *t[2];
  TestClient& dario = *t[3];
  apriAbbandono(w, carla);
  apriAbbandono(w, dario);
  // Both confirm in the same moment: both read the game's id, both write.
  ASSERT_TRUE(carla.tap("_abbandona/pannello/cmdAbbandonaTavolo"));
  ASSERT_TRUE(dario.tap("_abbandona/pannello/cmdAbbandonaTavolo"));
  w.world.advance(300);
  const Json r = w.record("anna");
  EXPECT_EQ(r["stato"], "abb");
  EXPECT_EQ(partita(carla).abbandoniScritti() + partita(dario).abbandoniScritti(), 1);
  const std::string chi = r["Abb"];
  ASSERT_TRUE(chi == "carla" || chi == "dario") << chi;
  TestClient& altro = chi == "carla" ? dario : carla;
  EXPECT_EQ(altro.msgBoxText(), ui::toUpper(game::testi::kAbbandonoGiaScritto));
  EXPECT_FALSE(partita(altro).stoAbbandonando());
  for (TestClient* c : t) EXPECT_EQ(c->screen(), screen::kStanza) << c->name;
  // One payer, once.
  const auto u = resoconto(t);
  EXPECT_EQ(u.at(chi), -6);
  EXPECT_EQ(u.at(altro.name), 2);
}

TEST(TableAbandon, AGameThatNeverStartedIsLeftWithoutPaying) {
  RoomsWorld w;
  auto t = avvia(w, 3, false);
  finisciAnimazione(w, 3, false);
  // bruno's table follows a game that nobody deals.
  ASSERT_TRUE(w.world.database.write("stanza/zeta", Json{{"stato", "start"}, {"id", 555}, {"init", "s"},
                                                         {"ord", {"zeta", "bruno", "carla"}},
                                                         {"pls", {{"bruno", {{"mnt", 100}}}}}}));
  TestClient& bruno = *t[1];
  bruno.app->tavolo.entra(rooms::TableStart{"zeta", 555, {"zeta", "bruno", "carla"}, false});
  w.world.advance(8500);  // the start check and its message box
  EXPECT_EQ(apriAbbandono(w, bruno), game::testi::kErroreAbbandono);
  ASSERT_TRUE(bruno.tap("_abbandona/pannello/cmdAbbandonaTavolo"));
  w.world.advance(300);
  EXPECT_EQ(w.valore("stanza/zeta/stato"), "abb");
  EXPECT_EQ(w.valore("stanza/zeta/Off"), "_err");
  // (bruno left that table for his room, whose own game, still under way, takes him back.)
  EXPECT_TRUE(!gioco(bruno).partenza() || gioco(bruno).partenza()->stanza != "zeta");
  const auto& ris = gioco(bruno).fineMano().risultato();
  ASSERT_TRUE(ris.has_value());
  for (const auto& [n, u] : ris->resoconto) EXPECT_EQ(u, 0) << n;
}

TEST(TableClosed, ANewGameUnderTheTableSendsEveryPlayerToTheMainMenuAndAnAbandonWritesNothing) {
  RoomsWorld w;
  auto t = inGioco(w);
  giocaCarta(w, t);
  TestClient& bruno = *t[1];
  ASSERT_TRUE(bruno.find("cmdGiocaCarta")->visible);
  TestClient& carla = *t[2];
  apriAbbandono(w, carla);
  // (No penalty is pending, so the main menu's reload has nothing to charge.)
  for (TestClient* c : t) c->app->store.set("penalita", 0);
  // carla confirms just as the room's record moves to another game.
  ASSERT_TRUE(carla.tap("_abbandona/pannello/cmdAbbandonaTavolo"));
  ASSERT_TRUE(w.world.database.write("stanza/anna/id", 999));
  w.world.advance(300);
  for (TestClient* c : t) {
    SCOPED_TRACE(c->name);
    EXPECT_EQ(c->screen(), screen::kMainMenu);
    EXPECT_EQ(c->msgBoxText(), ui::toUpper(game::testi::kPartitaChiusa));
    EXPECT_FALSE(gioco(*c).partenza().has_value());
  }
  EXPECT_EQ(partita(carla).abbandoniScritti(), 0);
  const Json stato = w.valore("stanza/anna/stato");
  EXPECT_NE(stato, "abb");
  // bruno's turn timer went with the table: no idle code a minute later.
  w.world.advance(game::kInattivitaMs + 3000);
  EXPECT_NE(w.valore("users/bruno/oL/t"), game::kCodiceInattivo);
}

}  // namespace
}  // namespace tarvola::testing
