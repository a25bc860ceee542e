// The end of a game on every client, without the App: fabricated final records of every hand type
// for 3 to 8 players, each client's FineMano on its own connection to one in-memory database.
// What each client applies matches the rules' scoring, the coins moved sum to zero, a record
// delivered twice settles once, the host alone writes the room's results after a hand and the
// abandoning player alone after an abandon, and every profile and ranking entry is saved once.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/hand_end.h"
#include "game/room_record.h"
#include "game/rules/cards.h"
#include "game/rules/scoring.h"
#include "game/rules/settlement.h"
#include "platform/clock.h"
#include "platform/event_loop.h"
#include "platform/local_store.h"
#include "platform/memory_database.h"

namespace tarvola::game {
namespace {

const std::vector<std::string> kNomi = {"anna", "bruno", "carla", "dario", "elena", "fabio", "gina", "ugo"};

// The App as the hand's end sees it: the profile's coins and counters, the saves it asked for, the
// jingle, the room screen with its scoreboard and the interstitial.
class FakeHost final : public TableGameHost {
 public:
  FakeHost(Database& db, EventLoop& loop, std::string utente)
      : db_(db), loop_(loop), tweens_(loop), utente_(std::move(utente)) {}

  Database& database() override { return db_; }
  EventLoop& loop() override { return loop_; }
  TweenEngine& tweens() override { return tweens_; }
  double random() override { return randomValue; }
  std::string utente() const override { return utente_; }
  bool modoTest() const override { return false; }
  void vaiAlTavolo(int) override {}
  table::TableWidgets* widgets() override { return nullptr; }
  DisplayObject* control(std::string_view) const override { return nullptr; }
  void setStato(const std::string&) override {}
  void msgBox(const std::string&) override {}
  void console(std::string_view line) override { consoleLines.emplace_back(line); }
  LocalStore& store() override { return store_; }
  int monete() const override { return monete_; }
  void setMonete(int m) override { monete_ = m; }
  rules::Statistiche& statistiche() override { return stat; }
  bool inClassifica() const override { return classifica; }
  void salvaProfilo() override { ++salvataggi; }
  bool localeEraPubblico() const override { return pubblico; }
  void suonoFinale(rules::SuonoFinale s) override { suoni.push_back(s); }
  void tornaAllaStanza(const RisultatoPartita& r) override { stanze.push_back(r); }
  bool interCaricato() const override { return interCaricato_; }
  void caricaInter() override { ++caricamenti; }
  void mostraInter() override { ++interstitial; }
  bool offLineAlTavolo() const override { return false; }
  void setOffLineAlTavolo(bool) override {}
  void msgBoxTav(const std::string&) override {}
  void ritiraMsgBoxTav(const std::string&) override {}
  void suona(Suono) override {}
  void vibra(Vibrazione) override {}
  void svuotaMessaggiTav() override {}
  void chiudiPartita() override {}

  int monete_ = 100;
  rules::Statistiche stat;
  MemoryLocalStore store_;
  double randomValue = 0.5;
  bool pubblico = false;
  bool classifica = true;
  bool interCaricato_ = false;
  int salvataggi = 0, caricamenti = 0, interstitial = 0;
  std::vector<rules::SuonoFinale> suoni;
  std::vector<RisultatoPartita> stanze;
  std::vector<std::string> consoleLines;

 private:
  Database& db_;
  EventLoop& loop_;
  TweenEngine tweens_;
  std::string utente_;
};

struct Cliente {
  Cliente(ManualClock& clock, MemoryDatabase& database, const std::string& nome)
      : loop(clock), db(database.connect(loop)), host(*db, loop, nome), fine(host) {
    db->signInAnonymously({});
  }
  EventLoop loop;
  std::unique_ptr<MemoryConnection> db;
  FakeHost host;
  FineMano fine;
};

constexpr int kId = 417;

// A table of n players at the room of the first, on the game kId, with a final record fabricated
// from the hand's description.
class Tavolo {
 public:
  explicit Tavolo(int n, int posta = 2) : ord(kNomi.begin(), kNomi.begin() + n), posta(posta) {
    for (const auto& nome : ord) {
      clienti.push_back(std::make_unique<Cliente>(clock, database, nome));
      clienti.back()->fine.nuovaPartita(ord[0], kId, nome == ord[0]);
    }
    for (size_t i = 0; i < ord.size(); ++i) {
      ptCum[ord[i]] = static_cast<int>(i) - 1;
      mnt[ord[i]] = 100 + 10 * static_cast<int>(i);
    }
  }

  // The record of the hand's end: every player's taken cards, the sides and the hand's type.
  nlohmann::json record(const std::map<std::string, std::vector<std::string>>& cPrs, const std::string& tPt,
                        const std::string& isCmp, const std::string& Ch, const std::string& cmp,
                        const std::vector<std::string>& sqA, const std::vector<std::string>& sqB,
                        const std::string& stato = "chEnd") const {
    nlohmann::json r = {{"stato", stato}, {"id", kId},   {"ord", ord},  {"isCmp", isCmp}, {"tPt", tPt},
                        {"Ch", Ch},       {"cmp", cmp},  {"PrP", ord[1 % ord.size()]},    {"pst", posta},
                        {"pub", 1},       {"init", "n"}, {"dM", ""}};
    r["sqA"] = sqA.empty() ? nlohmann::json::array({""}) : nlohmann::json(sqA);
    r["sqB"] = sqB.empty() ? nlohmann::json::array({""}) : nlohmann::json(sqB);
    for (const auto& p : ord) {
      auto it = cPrs.find(p);
      r["pls"][p] = {{"cG", ""},
                     {"pnt", p == ord[0] ? "si" : "no"},
                     {"mnt", mnt.at(p)},
                     {"del", "si"},
                     {"cPrs", it == cPrs.end() || it->second.empty() ? nlohmann::json::array({""})
                                                                      : nlohmann::json(it->second)}};
      r["ptCum"][p]["ptg"] = ptCum.at(p);
    }
    return r;
  }

  // Stores the record and hands it to every client (as the subscription delivers it), then lets
  // the writes arrive.
  void consegna(const nlohmann::json& r, bool abbandono = false) {
    database.write("stanza/" + ord[0], r);
    const RecordStanza rec = parseRecordStanza(r);
    for (auto& c : clienti) {
      if (abbandono) c->fine.abbandono(rec);
      else c->fine.chiudiMano(rec);
    }
    avanza(0);
  }

  void avanza(int64_t ms) {
    std::vector<EventLoop*> loops;
    for (auto& c : clienti) loops.push_back(&c->loop);
    advanceLoops(clock, loops, ms);
  }

  Cliente& di(const std::string& nome) {
    for (auto& c : clienti) {
      if (c->host.utente() == nome) return *c;
    }
    throw std::runtime_error("no client " + nome);
  }
  nlohmann::json stanza() const { return database.peek("stanza/" + ord[0]).toJson(); }

  ManualClock clock;
  MemoryDatabase database;
  std::vector<std::string> ord;
  int posta;
  std::map<std::string, int> ptCum, mnt;
  std::vector<std::unique_ptr<Cliente>> clienti;
};

// The 40 cards of the deck handed out in rotation: the i-th card to quote[i % size].
std::map<std::string, std::vector<std::string>> prese(const std::vector<std::string>& quote) {
  std::map<std::string, std::vector<std::string>> out;
  const rules::Carte mazzo = rules::mazzo();
  for (size_t i = 0; i < mazzo.size(); ++i) out[quote[i % quote.size()]].push_back(mazzo[i]);
  return out;
}

struct Mano {
  const char* nome;
  int n;
  std::string tPt, isCmp, Ch, cmp;
  std::vector<std::string> sqA, sqB;
  std::vector<std::string> quote;  // who takes each card, in rotation
};

std::vector<std::string> altri(const std::vector<std::string>& ord, const std::vector<std::string>& escl) {
  std::vector<std::string> out;
  for (const auto& g : ord) {
    if (std::find(escl.begin(), escl.end(), g) == escl.end()) out.push_back(g);
  }
  return out;
}

std::vector<Mano> maniDiOgniTipo() {
  std::vector<Mano> out;
  for (int n = 3; n <= 8; ++n) {
    const std::vector<std::string> ord(kNomi.begin(), kNomi.begin() + n);
    const std::string ch = ord[1], cmp = ord[n - 1];
    // The caller alone against all (a monte game), winning and losing.
    if (n < 8) {
      out.push_back({"n vinta", n, "n", "no", ch, "", {ch}, altri(ord, {ch}), {ch, ch, ch, ord[0]}});
      out.push_back({"n persa", n, "n", "no", ch, "", {ch}, altri(ord, {ch}), {ord[0], ord[2], ch}});
    }
    // A sola, a colonna and a chi vuole: every count and either mode.
    out.push_back({"sl", n, "sl", n >= 5 ? "si" : "no", ch, "", {ch}, altri(ord, {ch}), {ch, ch, ord[0]}});
    out.push_back({"cl", n, "cl", n >= 5 ? "si" : "no", ch, "", {ch}, altri(ord, {ch}), {ord[0], ord[2]}});
    out.push_back({"css", n, "css", n >= 5 ? "si" : "no", ch, "", {ch}, altri(ord, {ch}), {ch, ord[0], ch}});
    // A liscio (4 players and up): nobody's side.
    if (n >= 4) out.push_back({"ls", n, "ls", n >= 5 ? "si" : "no", "", "", {}, {}, {ord[0], ord[1], ord[2], ord[0]}});
    // A companion game: caller and partner against the others, won, lost, and a cappotto.
    if (n >= 5) {
      out.push_back({"cmp vinta", n, "n", "si", ch, cmp, {cmp, ch}, altri(ord, {ch, cmp}), {ch, cmp, ch, ord[0]}});
      out.push_back({"cmp persa", n, "n", "si", ch, cmp, {cmp, ch}, altri(ord, {ch, cmp}), {ord[0], ord[2], ch}});
      out.push_back({"cmp cappotto", n, "n", "si", ch, cmp, {cmp, ch}, altri(ord, {ch, cmp}), {ch, cmp}});
      out.push_back({"cmp senza base", n, "n", "si", ch, cmp, {cmp, ch}, altri(ord, {ch, cmp}), {cmp, ord[0]}});
    }
  }
  return out;
}

rules::EsitoMano attesa(const Tavolo& t, const Mano& m, const std::map<std::string, std::vector<std::string>>& cPrs) {
  rules::StatoFineMano s;
  s.giocatoriStanza = t.ord;
  for (const auto& p : t.ord) {
    auto it = cPrs.find(p);
    s.cPrs[p] = it == cPrs.end() ? rules::Carte{} : it->second;
  }
  s.sqA = m.sqA.empty() ? std::vector<std::string>{""} : m.sqA;
  s.sqB = m.sqB.empty() ? std::vector<std::string>{""} : m.sqB;
  s.tPt = m.tPt;
  s.isCmp = m.isCmp == "si";
  s.Ch = m.Ch;
  s.cmp = m.cmp;
  s.PrP = t.ord[1];
  return rules::punteggioMano(s);
}

TEST(HandEnd, EveryHandTypeAtEveryPlayerCountSettlesOnEveryClientAsTheRulesScoreIt) {
  for (const Mano& m : maniDiOgniTipo()) {
    SCOPED_TRACE(std::string(m.nome) + " at " + std::to_string(m.n));
    Tavolo t(m.n);
    t.clienti[0]->host.pubblico = true;
    const auto cPrs = prese(m.quote);
    const rules::EsitoMano e = attesa(t, m, cPrs);
    t.consegna(t.record(cPrs, m.tPt, m.isCmp, m.Ch, m.cmp, m.sqA, m.sqB));

    // Every client applied the same settlement: the rules' own, summing to zero in units and coins.
    int somma = 0;
    for (auto& c : t.clienti) {
      const std::string& me = c->host.utente();
      SCOPED_TRACE(me);
      const auto& ris = c->fine.risultato();
      ASSERT_TRUE(ris.has_value());
      EXPECT_TRUE(c->fine.controllatoPunteggi());
      EXPECT_EQ(ris->resoconto, e.resoconto);
      EXPECT_EQ(ris->puntiPartita, e.puntiPartita);
      EXPECT_EQ(ris->puntiA, e.puntiA);
      EXPECT_EQ(ris->commentoFinale, e.commentoFinale);
      EXPECT_EQ(ris->tGiocatori, t.ord);
      const int atteso = e.resoconto.at(me) * t.posta;
      EXPECT_EQ(c->host.monete_, 100 + atteso);
      EXPECT_EQ(c->host.stat.risp, atteso);
      EXPECT_EQ(ris->rispettoTotale, atteso);
      EXPECT_EQ(ris->punteggiCumulativi.at(me), t.ptCum.at(me) + e.resoconto.at(me));
      EXPECT_EQ(c->host.stat.pTot, 1);
      EXPECT_EQ(c->host.stat.pVinte + c->host.stat.pPerse + c->host.stat.pPareggiate, 1);
      EXPECT_EQ(c->host.stat.nb, e.nonSiEFattoLaBase ? 1 : 0);
      EXPECT_EQ(ris->suono, rules::suonoFinale(e.deviSuonareMacarena, m.tPt, e.resoconto.at(me)));
      // The profile and the ranking entry, once each; the pending penalty is gone.
      EXPECT_EQ(c->host.salvataggi, 1);
      EXPECT_EQ(t.database.peek("classifica/" + me + "/v").toJson(), -atteso);
      EXPECT_EQ(c->host.store_.getInt("penalita"), 0);
      somma += e.resoconto.at(me);
    }
    EXPECT_EQ(somma, 0);

    // The host's write: every running total, coin purse, ready flag and del; the room public again.
    const nlohmann::json r = t.stanza();
    int monete = 0, prima = 0;
    for (const auto& p : t.ord) {
      EXPECT_EQ(r["ptCum"][p]["ptg"], t.ptCum.at(p) + e.resoconto.at(p)) << p;
      EXPECT_EQ(r["pls"][p]["mnt"], t.mnt.at(p) + e.resoconto.at(p) * t.posta) << p;
      EXPECT_EQ(r["pls"][p]["pnt"], p == t.ord[0] ? "si" : "no") << p;
      EXPECT_EQ(r["pls"][p]["del"], "no") << p;
      monete += r["pls"][p]["mnt"].get<int>();
      prima += t.mnt.at(p);
    }
    EXPECT_EQ(monete, prima);
    EXPECT_EQ(r["pub"], 2);
  }
}

TEST(HandEnd, TheSettlementOfAKnownHandMovesTheUnitsTheRulesSay) {
  // Four players, a monte game: bruno makes every point but what anna took, then nobody but him.
  struct Caso {
    const char* nome;
    std::vector<std::string> quote;
    std::map<std::string, int> resoconto;
    const char* commento;
  };
  const Caso casi[] = {
      {"won", {"bruno", "bruno", "anna", "carla"}, {{"anna", -1}, {"bruno", 3}, {"carla", -1}, {"dario", -1}},
       "bruno ha vinto"},
      {"cappotto", {"bruno"}, {{"anna", -2}, {"bruno", 6}, {"carla", -2}, {"dario", -2}},
       "bruno ha vinto con cappotto"},
      {"no trick", {"anna", "carla", "dario"}, {{"anna", 2}, {"bruno", -6}, {"carla", 2}, {"dario", 2}},
       "bruno non ha fatto il minimo di 18 punti"},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.nome);
    Tavolo t(4, 5);
    t.consegna(t.record(prese(caso.quote), "n", "no", "bruno", "", {"bruno"}, {"anna", "carla", "dario"}));
    for (auto& c : t.clienti) {
      EXPECT_EQ(c->fine.risultato()->resoconto, caso.resoconto);
      EXPECT_EQ(c->fine.risultato()->commentoFinale, caso.commento);
      EXPECT_EQ(c->host.monete_, 100 + 5 * caso.resoconto.at(c->host.utente()));
    }
    EXPECT_EQ(t.stanza()["pls"]["dario"]["mnt"], 130 + 5 * caso.resoconto.at("dario"));
  }
}

TEST(HandEnd, ARecordDeliveredAgainOrOfAnotherGameSettlesNothingMore) {
  Tavolo t(5);
  const auto cPrs = prese({"bruno", "anna", "bruno"});
  const nlohmann::json r = t.record(cPrs, "n", "no", "bruno", "", {"bruno"}, {"anna", "carla", "dario", "elena"});
  t.consegna(r);
  const nlohmann::json scritto = t.stanza();
  std::map<std::string, int> monete;
  for (auto& c : t.clienti) monete[c->host.utente()] = c->host.monete_;

  // The same last "chEnd" again, an abandon of the same game after it, and the record of a newer game.
  nlohmann::json abb = r;
  abb["stato"] = "abb";
  abb["Abb"] = "carla";
  abb["Off"] = "";
  nlohmann::json altra = r;
  altra["id"] = kId + 1;
  for (auto& c : t.clienti) {
    EXPECT_FALSE(c->fine.chiudiMano(parseRecordStanza(r)));
    EXPECT_FALSE(c->fine.abbandono(parseRecordStanza(abb)));
    EXPECT_FALSE(c->fine.chiudiMano(parseRecordStanza(altra)));
  }
  t.avanza(0);
  for (auto& c : t.clienti) {
    SCOPED_TRACE(c->host.utente());
    EXPECT_EQ(c->host.monete_, monete[c->host.utente()]);
    EXPECT_EQ(c->host.salvataggi, 1);
    EXPECT_EQ(c->host.stat.pTot, 1);
  }
  EXPECT_EQ(t.stanza(), scritto);

  // A client that never set up this game settles nothing of it.
  Cliente estraneo(t.clock, t.database, "ugo");
  EXPECT_FALSE(estraneo.fine.chiudiMano(parseRecordStanza(r)));
  EXPECT_FALSE(estraneo.fine.risultato().has_value());
}

TEST(HandEnd, TheHostAloneWritesTheRoomsResults) {
  Tavolo t(6);
  const nlohmann::json r =
      t.record(prese({"bruno", "ugo"}), "sl", "si", "bruno", "", {"bruno"}, {"anna", "carla", "dario", "elena", "fabio"});
  t.database.write("stanza/anna", r);
  const nlohmann::json prima = t.stanza();
  // Every guest settles: the record is as it was...
  for (size_t i = 1; i < t.clienti.size(); ++i) EXPECT_TRUE(t.clienti[i]->fine.chiudiMano(parseRecordStanza(r)));
  t.avanza(0);
  EXPECT_EQ(t.stanza(), prima);
  // ...until the host's write, which the record of a newer game would have refused.
  EXPECT_TRUE(t.clienti[0]->fine.chiudiMano(parseRecordStanza(r)));
  t.avanza(0);
  EXPECT_NE(t.stanza()["ptCum"], prima["ptCum"]);
  EXPECT_FALSE(t.stanza().contains("pub") && t.stanza()["pub"] == 2);  // the room was private

  Tavolo u(3);
  const nlohmann::json s = u.record(prese({"bruno"}), "n", "no", "bruno", "", {"bruno"}, {"anna", "carla"});
  nlohmann::json nuova = s;
  nuova["id"] = kId + 1;
  nuova["stato"] = "call";
  u.database.write("stanza/anna", nuova);
  EXPECT_TRUE(u.clienti[0]->fine.chiudiMano(parseRecordStanza(s)));
  u.avanza(0);
  EXPECT_EQ(u.stanza(), nuova);
}

TEST(HandEnd, AnAbandonIsPaidByTheAbandoningOrTheOfflinePlayerAndWrittenByTheAbandonerAlone) {
  struct Caso {
    int n;
    std::string tPt, Abb, Off;
    std::string pagante;  // "" nobody
    int unita;
  };
  const Caso casi[] = {
      {3, "n", "carla", "", "carla", 2},      {4, "sl", "anna", "", "anna", 3},
      {5, "cl", "bruno", "", "bruno", 4},     {5, "cl", "bruno", "elena", "elena", 4},
      {6, "css", "dario", "anna", "anna", 5}, {7, "ls", "gina", "", "gina", 2},
      {8, "n", "ugo", "bruno", "bruno", 2},   {4, "n", "dario", "_err", "", 0},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(std::to_string(caso.n) + " " + caso.tPt + " " + caso.Abb + "/" + caso.Off);
    Tavolo t(caso.n, 10);
    for (auto& c : t.clienti) c->host.pubblico = true;
    const auto cPrs = prese({"anna", "bruno", "carla"});
    nlohmann::json r = t.record(cPrs, caso.tPt, caso.n >= 5 ? "si" : "no", caso.tPt == "ls" ? "" : "bruno", "",
                                {}, {}, "abb");
    r["Abb"] = caso.Abb;
    r["Off"] = caso.Off;
    r["pls"]["anna"]["cG"] = "5c";
    t.database.write("stanza/anna", r);
    const nlohmann::json prima = t.stanza();

    // Everybody but the abandoning player settles, twice: nothing is written into the room.
    for (auto& c : t.clienti) {
      if (c->host.utente() == caso.Abb) continue;
      EXPECT_TRUE(c->fine.abbandono(parseRecordStanza(r)));
      EXPECT_FALSE(c->fine.abbandono(parseRecordStanza(r)));
    }
    t.avanza(0);
    EXPECT_EQ(t.stanza(), prima);
    EXPECT_TRUE(t.di(caso.Abb).fine.abbandono(parseRecordStanza(r)));
    t.avanza(0);

    const nlohmann::json scritto = t.stanza();
    int somma = 0;
    for (auto& c : t.clienti) {
      const std::string& me = c->host.utente();
      SCOPED_TRACE(me);
      const int unita = caso.pagante.empty() ? 0 : (me == caso.pagante ? -(caso.n - 1) * caso.unita : caso.unita);
      EXPECT_EQ(c->fine.risultato()->resoconto.at(me), unita);
      EXPECT_EQ(c->fine.risultato()->tPt, "abb");
      EXPECT_EQ(c->host.monete_, 100 + unita * 10);
      EXPECT_EQ(c->host.stat.risp, unita * 10);
      EXPECT_EQ(c->host.stat.pTot, 0);  // an abandon moves no counter but respect
      EXPECT_EQ(c->host.salvataggi, 1);
      EXPECT_EQ(t.database.peek("classifica/" + me + "/v").toJson(), -unita * 10);
      EXPECT_EQ(scritto["ptCum"][me]["ptg"], t.ptCum.at(me) + unita);
      EXPECT_EQ(scritto["pls"][me]["mnt"], t.mnt.at(me) + unita * 10);
      EXPECT_EQ(scritto["pls"][me]["cG"], "");
      EXPECT_EQ(scritto["pls"][me]["pnt"], me == "anna" ? "si" : "no");
      somma += unita;
    }
    EXPECT_EQ(somma, 0);
    EXPECT_EQ(scritto["pub"], 2);
    const std::string commento = t.clienti[0]->fine.risultato()->commentoFinale;
    if (caso.Off.empty()) EXPECT_EQ(commento, caso.Abb + " ha abbandonato il tavolo");
    else if (caso.Off == "_err") EXPECT_EQ(commento, "Problema nell'avvio della partita, nessuna penalità");
    else EXPECT_EQ(commento, caso.Abb + " ha chiuso il tavolo perchè " + caso.Off + " è offline");
  }
}

TEST(HandEnd, LeavingTheTableShowsTheResultWithItsJingleAndTheInterstitialASecondLater) {
  struct Caso {
    const char* nome;
    bool abbandono;
    double caso;
    bool interstitial;
  };
  const Caso casi[] = {
      {"hand, 0.7", false, 0.7, true},
      {"hand, above 0.7", false, 0.71, false},
      {"abandon, above 0.7", true, 0.99, true},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(c.nome);
    Tavolo t(4);
    Cliente& bruno = t.di("bruno");
    bruno.host.randomValue = c.caso;
    bruno.fine.lasciaIlTavolo();  // nothing settled yet: stays
    EXPECT_TRUE(bruno.host.stanze.empty());
    nlohmann::json r = t.record(prese({"bruno", "bruno", "anna"}), "n", "no", "bruno", "", {"bruno"},
                                {"anna", "carla", "dario"}, c.abbandono ? "abb" : "chEnd");
    r["Abb"] = "carla";
    r["Off"] = "";
    t.consegna(r, c.abbandono);
    bruno.fine.lasciaIlTavolo();
    bruno.fine.lasciaIlTavolo();  // once
    ASSERT_EQ(bruno.host.stanze.size(), 1u);
    EXPECT_EQ(bruno.host.stanze[0].resoconto, bruno.fine.risultato()->resoconto);
    EXPECT_EQ(bruno.host.suoni,
              c.abbandono ? std::vector<rules::SuonoFinale>{} : std::vector<rules::SuonoFinale>{rules::SuonoFinale::Vinto});
    t.avanza(999);
    EXPECT_EQ(bruno.host.interstitial, 0);
    t.avanza(1);
    EXPECT_EQ(bruno.host.interstitial, c.interstitial ? 1 : 0);
  }
}

TEST(HandEnd, TheTableSetUpLoadsAnInterstitialWhenNoneIsLoaded) {
  ManualClock clock;
  MemoryDatabase database;
  Cliente c(clock, database, "anna");
  c.fine.nuovaPartita("anna", 1, true);
  EXPECT_EQ(c.host.caricamenti, 1);
  c.host.interCaricato_ = true;
  c.fine.nuovaPartita("anna", 2, true);
  EXPECT_EQ(c.host.caricamenti, 1);
}

}  // namespace
}  // namespace tarvola::game
