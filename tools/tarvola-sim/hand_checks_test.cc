// The hand checks against one whole hand of four players written as the clients write it (the
// room, the start, the deal, a call with the monte exchanged, every trick, the host's results),
// first as played by the rules, then with one thing wrong in it at a time: each must be reported,
// with the record that shows it.
#include "tools/tarvola-sim/hand_checks.h"

#include <functional>
#include <random>

#include <gtest/gtest.h>

#include "game/room_record.h"
#include "game/rules/deck.h"
#include "game/rules/legality.h"
#include "game/rules/scoring.h"
#include "game/rules/seats.h"
#include "game/rules/settlement.h"
#include "game/rules/trick.h"

namespace tarvola::sim {
namespace {

using nlohmann::json;
using rules::Carte;

const game::Nomi kOrd = {"anna", "bruno", "carla", "dario"};

// What the fixture's players do differently from a correct client.
struct Copione {
  // At this play (0 the first), the player plays a card of the next player's hand.
  int giocaCartaAltrui = -1;
  // At the first play from then on where the hand holds a card the rule forbids, it plays that.
  int giocaVietata = -1;
  // The caller puts down a card it never held.
  bool monteFalso = false;
  // After this many plays the host abandons naming `offline`, and the hand stops there.
  int abbandonaDopo = -1;
  std::string offline;
  // The history stops after this many plays, before the hand's end.
  int interrompiDopo = -1;
};

void applica(json& r, const game::Aggiornamento& u) {
  for (const auto& [path, v] : u) {
    const json::json_pointer p(path);
    if (v.is_null()) {
      if (r.contains(p)) r[p.parent_pointer()].erase(p.back());
    } else {
      r[p] = v;
    }
  }
}

class Mano {
 public:
  explicit Mano(const Copione& c = Copione()) : c_(c) {
    json r;
    applica(r, game::aggiornamentoCreaStanza("anna", true, 100));
    for (size_t i = 1; i < kOrd.size(); ++i) applica(r, game::aggiornamentoIngresso(kOrd[i], "si", 100, "0"));
    h.records.push_back(r);
    for (const auto& n : kOrd) h.usersBefore[n] = {{"mnt", 100}, {"stat", {{"risp", 7}}}};
    gioca();
  }

  HandHistory h;
  std::map<std::string, int> conto;  // the settlement the clients made

 private:
  void scrivi(const game::Aggiornamento& u) {
    json r = h.records.back();
    applica(r, u);
    h.records.push_back(std::move(r));
  }

  void gioca() {
    scrivi(game::aggiornamentoStart(1, kOrd, "anna", "no"));
    Carte mazzo = rules::mazzo();
    std::mt19937 e(5);
    std::shuffle(mazzo.begin(), mazzo.end(), e);
    const auto d = *rules::distribuisci(mazzo, kOrd, false, "anna");
    const char trf = rules::seme(d.briscola);
    scrivi(game::mandaCarte(d, kOrd, "anna"));
    std::map<std::string, Carte> mani;
    for (size_t i = 0; i < kOrd.size(); ++i) mani[kOrd[i]] = d.carteGiocatore[i];

    // bruno calls and swaps his first card with the monte's first.
    scrivi(game::aggiornamentoPassa("bruno"));
    scrivi(game::aggiornamentoChiama("bruno"));
    Carte monte = d.monte;
    const std::string preso = monte[0], messo = c_.monteFalso ? mani["anna"][0] : mani["bruno"][0];
    monte.erase(monte.begin());
    monte.push_back(messo);
    std::erase(mani["bruno"], messo);
    mani["bruno"].push_back(preso);
    scrivi(game::aggiornamentoMonte("bruno", kOrd, "anna", monte));
    for (const auto& n : kOrd) scrivi(game::rimozioniPrimoTurno(n));

    std::map<std::string, Carte> prese;  // every player's, as the trick closer writes them
    for (const auto& n : kOrd) prese[n];
    std::string primo = "anna";
    int giocate = 0;
    while (!mani[primo].empty()) {
      std::map<std::string, std::string> terra;
      for (const auto& n : rules::giroDa(kOrd, primo)) {
        if (giocate == c_.abbandonaDopo) return abbandona();
        if (giocate == c_.interrompiDopo) return;
        rules::VistaTavolo v{n, kOrd, mani[n], terra, primo, trf, {"bruno"}, {"anna", "carla", "dario"}};
        for (const auto& x : kOrd) v.carteATerra.try_emplace(x, "");
        const std::string req = rules::cartaGiocabile(v);
        const Carte giocabili = rules::carteGiocabili(mani[n], req);
        if (giocabili.empty()) return;  // a hand a wrong play left short: the check has stopped before
        std::string carta = giocabili.front();
        if (giocate == c_.giocaCartaAltrui) carta = mani[rules::prossimo(kOrd, n)].front();
        if (giocate >= c_.giocaVietata && c_.giocaVietata >= 0) {
          for (const auto& x : mani[n]) {
            if (!rules::giocabile(x, req)) {
              carta = x;
              c_.giocaVietata = -1;
              break;
            }
          }
        }
        std::erase(mani[n], carta);
        terra[n] = carta;
        scrivi(game::aggiornamentoGioca(n, carta, rules::prossimo(kOrd, n)));
        ++giocate;
      }
      primo = rules::vincenteMano(terra, primo, trf).giocatore;
      for (const auto& [n, c] : terra) prese[primo].push_back(c);
      if (mani[primo].empty()) prese[primo].insert(prese[primo].end(), monte.begin(), monte.end());
      scrivi(game::aggiornamentoFinePresa(prese, primo, !mani[primo].empty()));
    }
    conto = recountSettlement(h.records.back());
    chiudi(false);
  }

  void abbandona() {
    scrivi(game::aggiornamentoAbbandono("anna", c_.offline));
    conto = rules::resocontoAbbandono(kOrd, "n", "anna", c_.offline).resoconto;
    chiudi(true);
  }

  // Every member settles and saves its profile; the host (or the abandoner) writes the room's results.
  void chiudi(bool abbandono) {
    std::map<std::string, int> cum, monete;
    for (const auto& n : kOrd) {
      cum[n] = conto[n];
      monete[n] = 100 + conto[n];
      h.settled[n] = conto;
      h.usersAfter[n] = {{"mnt", 100 + conto[n]}, {"stat", {{"risp", 7 + conto[n]}}}};
    }
    scrivi(game::aggiornamentoFinePartita(kOrd, "anna", cum, monete, true, abbandono));
  }

  Copione c_;
};

TEST(HandChecks, AHandPlayedByTheRulesPassesAndTheRecountIsTheClients) {
  Mano m;
  const auto b = checkHand(m.h);
  EXPECT_FALSE(b) << b->what;
  int somma = 0, mossi = 0;
  for (const auto& [n, u] : m.conto) {
    somma += u;
    mossi += u != 0;
  }
  EXPECT_EQ(somma, 0);
  EXPECT_GT(mossi, 0);
  EXPECT_EQ(m.conto.size(), kOrd.size());
}

TEST(HandChecks, EveryWrongThingIsReportedWithTheRecordThatShowsIt) {
  struct Caso {
    const char* nome;
    std::function<void(Copione&)> copione;
    std::function<void(HandHistory&)> guasto;
    const char* breccia;  // in the report
    bool haRecord;        // the breach points at a record
  };
  auto nulla = [](HandHistory&) {};
  auto giusto = [](Copione&) {};
  const Caso casi[] = {
      {"a card not in the hand", [](Copione& c) { c.giocaCartaAltrui = 5; }, nulla, "not in its hand", true},
      {"a card the rule forbids", [](Copione& c) { c.giocaVietata = 1; }, nulla, "was required", true},
      {"a monte card the caller never held", [](Copione& c) { c.monteFalso = true; }, nulla, "did not hold", true},
      {"a player settled one unit off",
       giusto,
       [](HandHistory& h) { ++h.settled["carla"]["anna"]; },
       "carla settled",
       true},
      {"the room's coins off by one",
       giusto,
       [](HandHistory& h) { h.records.back()["pls"]["dario"]["mnt"] = h.records.back()["pls"]["dario"]["mnt"].get<int>() + 1; },
       "room's coins of dario",
       true},
      {"the room's running total off by one",
       giusto,
       [](HandHistory& h) { h.records.back()["ptCum"]["bruno"]["ptg"] = h.records.back()["ptCum"]["bruno"]["ptg"].get<int>() - 1; },
       "running total of bruno",
       true},
      {"the user record's coins moved wrongly",
       giusto,
       [](HandHistory& h) { h.usersAfter["dario"]["mnt"] = h.usersAfter["dario"]["mnt"].get<int>() + 1; },
       "users/dario/mnt moved",
       false},
      {"the user record's respect moved wrongly",
       giusto,
       [](HandHistory& h) { h.usersAfter["anna"]["stat"]["risp"] = h.usersAfter["anna"]["stat"]["risp"].get<int>() + 1; },
       "users/anna/stat/risp",
       false},
      {"a member that settled nothing", giusto, [](HandHistory& h) { h.settled.erase("bruno"); }, "bruno settled nothing", true},
      {"a member gone for good whose coins still moved",
       giusto,
       [](HandHistory& h) {
         h.gone.insert("dario");
         h.settled.erase("dario");
       },
       "(gone for good)",
       false},
      {"an abandon with nobody gone", [](Copione& c) { c.abbandonaDopo = 6; }, nulla, "with nobody gone", true},
      {"an abandon naming another than the member gone",
       [](Copione& c) {
         c.abbandonaDopo = 6;
         c.offline = "bruno";
       },
       [](HandHistory& h) { h.gone.insert("carla"); },
       "not the member gone for good",
       true},
      {"a table stopped in the middle of a trick", [](Copione& c) { c.interrompiDopo = 6; }, nulla, "closed neither", true},
      {"a table stopped between two tricks", [](Copione& c) { c.interrompiDopo = 8; }, nulla, "still holding", true},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    Copione copione;
    c.copione(copione);
    Mano m(copione);
    c.guasto(m.h);
    const auto b = checkHand(m.h);
    ASSERT_TRUE(b);
    EXPECT_NE(b->what.find(c.breccia), std::string::npos) << b->what;
    EXPECT_EQ(b->record >= 0, c.haRecord) << b->record;
    EXPECT_LT(b->record, static_cast<int>(m.h.records.size()));
  }
}

TEST(HandChecks, TheAbandonTheFaultCausedIsExpectedAndTheGoneMemberPays) {
  Copione copione;
  copione.abbandonaDopo = 6;
  copione.offline = "dario";
  Mano m(copione);
  // dario's client was gone: it settled nothing and saved nothing, while the room shows him paying.
  m.h.gone.insert("dario");
  m.h.settled.erase("dario");
  m.h.usersAfter["dario"] = m.h.usersBefore["dario"];
  const auto b = checkHand(m.h);
  EXPECT_FALSE(b) << b->what;
  EXPECT_LT(m.conto["dario"], 0);
  EXPECT_EQ(m.h.records.back()["pls"]["dario"]["mnt"], 100 + m.conto["dario"]);
}

TEST(HandChecks, ATableIsStuckOnlyWhenUnfinishedAndQuietForLongerThanAllowed) {
  struct Caso {
    int64_t ora, cambio;
    bool finito, bloccato;
  };
  const Caso casi[] = {{1000, 0, false, false}, {120000, 0, false, false}, {120001, 0, false, true},
                       {500000, 0, true, false}, {300000, 200000, false, false}};
  for (const Caso& c : casi) {
    const auto b = checkProgress({.nowMs = c.ora, .lastChangeMs = c.cambio, .stuckMs = 120000, .finished = c.finito});
    EXPECT_EQ(b.has_value(), c.bloccato) << c.ora << " " << c.cambio;
  }
}

}  // namespace
}  // namespace tarvola::sim
