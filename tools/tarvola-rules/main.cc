// tarvola-rules: explore and check the card game's rules from a terminal or a script.
// Reads one JSON object per line on standard input, writes one JSON result per line on standard output.
// A malformed line gets {"error": "..."} and the tool goes on. Format: docs/tools.md.
#include <iostream>
#include <numeric>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "game/room_record.h"
#include "game/rules/cards.h"
#include "game/rules/counters.h"
#include "game/rules/deal.h"
#include "game/rules/legality.h"
#include "game/rules/respect.h"
#include "game/rules/scoring.h"
#include "game/rules/settlement.h"
#include "game/rules/trick.h"
#include "game/rules/wheel.h"

namespace {

using nlohmann::json;
namespace r = tarvola::rules;
namespace g = tarvola::game;

struct Errore {
  std::string messaggio;
};

const json& campo(const json& in, const char* k) {
  auto it = in.find(k);
  if (it == in.end()) throw Errore{std::string("missing field \"") + k + "\""};
  return *it;
}

std::string stringa(const json& in, const char* k, const std::string& predefinito = "") {
  auto it = in.find(k);
  if (it == in.end() || it->is_null()) return predefinito;
  if (!it->is_string()) throw Errore{std::string("field \"") + k + "\" must be a string"};
  return it->get<std::string>();
}

std::vector<std::string> lista(const json& in, const char* k, bool obbligatoria = false) {
  auto it = in.find(k);
  if (it == in.end() || it->is_null()) {
    if (obbligatoria) throw Errore{std::string("missing field \"") + k + "\""};
    return {};
  }
  if (!it->is_array()) throw Errore{std::string("field \"") + k + "\" must be an array of strings"};
  std::vector<std::string> v;
  for (const auto& e : *it) {
    if (!e.is_string()) throw Errore{std::string("field \"") + k + "\" must be an array of strings"};
    v.push_back(e.get<std::string>());
  }
  return v;
}

std::map<std::string, std::string> mappaCarte(const json& in, const char* k) {
  const json& t = campo(in, k);
  if (!t.is_object()) throw Errore{std::string("field \"") + k + "\" must be an object name -> card"};
  std::map<std::string, std::string> m;
  for (auto it = t.begin(); it != t.end(); ++it) {
    if (!it->is_string()) throw Errore{std::string("field \"") + k + "\" must be an object name -> card"};
    m[it.key()] = it->get<std::string>();
  }
  return m;
}

// "s" or a trump card code such as "7s".
char briscola(const json& in) {
  const std::string t = stringa(in, "trump");
  if (t.size() == 1 && std::string("cbsd").find(t[0]) != std::string::npos) return t[0];
  if (r::isCarta(t)) return t[1];
  throw Errore{"field \"trump\" must be a suit letter (c, b, s, d) or a card code"};
}

bool flag(const json& in, const char* k) {
  auto it = in.find(k);
  if (it == in.end() || it->is_null()) return false;
  if (it->is_boolean()) return it->get<bool>();
  if (it->is_string() && (*it == "si" || *it == "no")) return *it == "si";
  throw Errore{std::string("field \"") + k + "\" must be \"si\" or \"no\""};
}

int numero(const json& in, const char* k, int predefinito) {
  auto it = in.find(k);
  if (it == in.end() || it->is_null()) return predefinito;
  if (!it->is_number_integer()) throw Errore{std::string("field \"") + k + "\" must be an integer"};
  return it->get<int>();
}

std::uint32_t seme(const json& in) {
  auto it = in.find("seed");
  if (it == in.end()) return std::random_device{}();
  if (!it->is_number_integer()) throw Errore{"field \"seed\" must be an integer"};
  return static_cast<std::uint32_t>(it->get<long long>());
}

std::vector<std::string> giocatori(const json& in) {
  auto g = lista(in, "players", true);
  if (g.empty()) throw Errore{"field \"players\" must not be empty"};
  return g;
}

int somma(const std::map<std::string, int>& m) {
  return std::accumulate(m.begin(), m.end(), 0, [](int a, const auto& p) { return a + p.second; });
}

json opPlayable(const json& in) {
  r::VistaTavolo v;
  v.cMan = lista(in, "hand", true);
  v.carteATerra = mappaCarte(in, "table");
  v.primoDiMano = stringa(in, "leader");
  v.trf = briscola(in);
  v.utente = stringa(in, "me");
  v.sqA = lista(in, "sqA");
  v.sqB = lista(in, "sqB");
  const std::string req = r::cartaGiocabile(v);
  const auto w = r::vincenteMano(v);
  return {{"requirement", req},
          {"playable", r::carteGiocabili(v.cMan, req)},
          {"winning", w.giocatore},
          {"trumpedBy", r::chiHaUcciso(v)}};
}

json opTrick(const json& in) {
  const auto t = mappaCarte(in, "table");
  const std::string l = stringa(in, "leader");
  const char s = briscola(in);
  const auto w = r::vincenteMano(t, l, s);
  return {{"winner", w.giocatore}, {"card", w.carta}, {"trumpedBy", r::chiHaUcciso(t, l, s)}};
}

json opOrder(const json& in) { return {{"cards", r::ordinacMan(lista(in, "cards", true), briscola(in))}}; }

json opDeal(const json& in) {
  const auto g = giocatori(in);
  const bool isCmp = flag(in, "isCmp");
  const std::string PrP = stringa(in, "PrP", g.front());
  std::mt19937 e(seme(in));
  auto d = r::iniziaPartita(g, isCmp, PrP, r::casualeDa(e), flag(in, "test"));
  if (!d) throw Errore{"no deal for " + std::to_string(g.size()) + " players with isCmp " + (isCmp ? "si" : "no")};
  json mani = json::object(), blocchi = json::object();
  for (std::size_t i = 0; i < g.size(); ++i) {
    mani[g[i]] = r::ordinacMan(d->carteGiocatore[i], r::seme(d->briscola));
    blocchi[g[i]] = d->carteGiocatore[i];
  }
  json out = {{"hands", mani},
              {"blocks", blocchi},
              {"monte", d->monte},
              {"trump", d->briscola},
              {"trumpHolder", d->titolareBriscola >= 0 ? g[d->titolareBriscola] : ""},
              {"k", d->dimensioni.k},
              {"m", d->dimensioni.m},
              {"removed", d->dimensioni.tolte},
              {"message", d->dimensioni.messaggio},
              {"deck", d->mazzo},
              {"trace", d->tracce}};
  if (in.contains("host")) {
    json u = json::object();
    for (auto& [path, v] : g::mandaCarte(*d, g, stringa(in, "host"))) u[path] = v;
    out["update"] = u;
  }
  return out;
}

json opScore(const json& in) {
  r::StatoFineMano s;
  s.giocatoriStanza = giocatori(in);
  if (in.contains("cPrs")) {
    const json& c = in["cPrs"];
    if (!c.is_object()) throw Errore{"field \"cPrs\" must be an object name -> array of cards"};
    for (auto it = c.begin(); it != c.end(); ++it) s.cPrs[it.key()] = lista(c, it.key().c_str());
  }
  s.sqA = lista(in, "sqA");
  s.sqB = lista(in, "sqB");
  s.tPt = stringa(in, "tPt", "n");
  s.isCmp = flag(in, "isCmp");
  s.Ch = stringa(in, "Ch");
  s.cmp = stringa(in, "cmp");
  s.PrP = stringa(in, "PrP", s.giocatoriStanza.front());
  const auto e = r::punteggioMano(s);
  json out = {{"points", e.puntiPartita},
              {"sideA", e.puntiA},
              {"sideB", e.puntiB},
              {"case", e.caso},
              {"unit", e.unita},
              {"cappotto", e.cappotto},
              {"settlement", e.resoconto},
              {"sum", somma(e.resoconto)},
              {"comment", e.commentoFinale},
              {"macarena", e.deviSuonareMacarena},
              {"noBase", e.nonSiEFattoLaBase},
              {"liscioLosers", {e.perdenteLiscio, e.secondoperdenteLiscio}},
              {"minimum", r::minimoPunti(static_cast<int>(s.giocatoriStanza.size()))}};
  const std::string me = stringa(in, "me");
  if (!me.empty()) {
    const int stake = numero(in, "stake", 1);
    r::Statistiche st;
    const auto chiavi = r::aggiornaStatistiche(st, e, s.tPt, me, s.Ch, s.cmp);
    const int locale = e.resoconto.count(me) ? e.resoconto.at(me) : 0;
    out["me"] = {{"settlement", locale},
                 {"respect", locale * stake},
                 {"coins", locale * stake},
                 {"countersChanged", chiavi},
                 {"sound", r::nomeSuono(r::suonoFinale(e.deviSuonareMacarena, s.tPt, locale))}};
  }
  return out;
}

json opAbandon(const json& in) {
  const auto e = r::resocontoAbbandono(giocatori(in), stringa(in, "tPt", "n"), stringa(in, "Abb"), stringa(in, "Off"));
  return {{"payer", e.pagante},
          {"unit", e.unita},
          {"settlement", e.resoconto},
          {"sum", somma(e.resoconto)},
          {"comment", e.commentoFinale}};
}

json opPoints(const json& in) {
  const int n = numero(in, "n", 0);
  if (n <= 0) throw Errore{"field \"n\" (number of players) must be a positive integer"};
  return {{"points", r::contaPunti(lista(in, "cards", true), n)}, {"minimum", r::minimoPunti(n)}};
}

json opRespect(const json& in) {
  const auto p = r::setPunteggio(numero(in, "risp", 0));
  return {{"title", p.titolo}, {"line", p.riga}};
}

json opObjective(const json& in) {
  const std::string row = stringa(in, "row");
  for (const auto& o : r::obiettivi()) {
    if (row == o.riga) {
      const auto l = r::livelloObiettivo(numero(in, "value", 0), o.soglie);
      return {{"level", l.livello}, {"target", l.obiettivo}, {"text", l.testo}};
    }
  }
  throw Errore{"unknown objective row \"" + row + "\" (_tot, _w, _sw, _ploc, _cw, _ucc, _arr, _capp, _str)"};
}

json opWheel(const json& in) {
  std::mt19937 e(seme(in));
  const int s = r::generaVincita(r::casualeDa(e));
  return {{"sector", s}, {"coins", r::premioSettore(s)}};
}

json esegui(const json& in) {
  if (!in.is_object()) throw Errore{"a line must hold one JSON object"};
  const std::string op = stringa(in, "op");
  if (op == "playable") return opPlayable(in);
  if (op == "trick") return opTrick(in);
  if (op == "order") return opOrder(in);
  if (op == "deal") return opDeal(in);
  if (op == "score") return opScore(in);
  if (op == "abandon") return opAbandon(in);
  if (op == "points") return opPoints(in);
  if (op == "respect") return opRespect(in);
  if (op == "objective") return opObjective(in);
  if (op == "wheel") return opWheel(in);
  if (op.empty()) throw Errore{"missing field \"op\""};
  throw Errore{"unknown op \"" + op + "\""};
}

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  std::string riga;
  while (std::getline(std::cin, riga)) {
    if (riga.find_first_not_of(" \t\r") == std::string::npos) continue;  // blank lines are skipped
    json out;
    try {
      out = esegui(json::parse(riga));
    } catch (const Errore& e) {
      out = {{"error", e.messaggio}};
    } catch (const json::parse_error&) {
      out = {{"error", "malformed JSON"}};
    } catch (const std::exception& e) {
      out = {{"error", e.what()}};
    }
    std::cout << out.dump(-1, ' ', false, json::error_handler_t::replace) << '\n' << std::flush;
  }
  return 0;
}
