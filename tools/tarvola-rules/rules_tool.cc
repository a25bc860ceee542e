/*
 * Answers one line of JSON with one line of JSON. leggi parses the text, esegui picks a handler by
 * the "op" field, and the handler reads its fields through small typed readers, calls the rules
 * library and shapes the result. A reader or handler that meets bad input throws Errore, which
 * answerLine turns into an object with an "error" field. Nothing is kept from one line to the
 * next, so the order of lines does not matter.
 */
#include "tools/tarvola-rules/rules_tool.h"

#include <climits>
#include <cstdint>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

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

namespace tarvola::tools {
namespace {

using nlohmann::json;
namespace r = tarvola::rules;
namespace g = tarvola::game;

// Not derived from std::exception, so answerLine needs a separate catch for it. The text reaches
// the user unchanged and should therefore name the field at fault.
struct Errore {
  std::string messaggio;
};

// The result refers into in and is valid only as long as in is.
const json& campo(const json& in, const char* k) {
  auto it = in.find(k);
  if (it == in.end()) throw Errore{std::string("missing field \"") + k + "\""};
  return *it;
}

// Absent and null both give the default, but an empty string is returned as given: "PrP": "" does
// not fall back to the first player.
std::string stringa(const json& in, const char* k, const std::string& predefinito = "") {
  auto it = in.find(k);
  if (it == in.end() || it->is_null()) return predefinito;
  if (!it->is_string()) throw Errore{std::string("field \"") + k + "\" must be a string"};
  return it->get<std::string>();
}

// obbligatoria refuses only an absent or null field. An empty array still passes, so a caller that
// needs elements must check the size itself, as giocatori does.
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

// The map is sorted by name, so it says nothing about the order of play; the handlers that need to
// know who led read "leader" separately.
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

// JSON true and false are accepted beside "si" and "no". The strings must match exactly, so "Si"
// or "" is an error and not a silent false.
bool flag(const json& in, const char* k) {
  auto it = in.find(k);
  if (it == in.end() || it->is_null()) return false;
  if (it->is_boolean()) return it->get<bool>();
  if (it->is_string() && (*it == "si" || *it == "no")) return *it == "si";
  throw Errore{std::string("field \"") + k + "\" must be \"si\" or \"no\""};
}

// An integer from min to max: a number beyond them is refused, never wrapped.
long long intero(const json& in, const char* k, long long predefinito, long long min, long long max) {
  auto it = in.find(k);
  if (it == in.end() || it->is_null()) return predefinito;
  const std::string range = " from " + std::to_string(min) + " to " + std::to_string(max);
  if (!it->is_number_integer()) throw Errore{std::string("field \"") + k + "\" must be an integer" + range};
  // The parser stores non-negative numbers as unsigned, so they are compared as unsigned:
  // 9223372036854775808 read as long long would turn negative and could slip under max. A min of 0
  // or less is skipped there, because a negative min cast to unsigned would become huge and refuse
  // every value. max must not be negative for the same reason.
  const bool inRange = it->is_number_unsigned()
                           ? it->get<unsigned long long>() <= static_cast<unsigned long long>(max) &&
                                 (min <= 0 || it->get<unsigned long long>() >= static_cast<unsigned long long>(min))
                           : it->get<long long>() >= min && it->get<long long>() <= max;
  if (!inRange) throw Errore{std::string("field \"") + k + "\" must be an integer" + range};
  return it->get<long long>();
}

int numero(const json& in, const char* k, int predefinito) {
  // The bounds are those of int, so the cast cannot change a value read from the line.
  return static_cast<int>(intero(in, k, predefinito, INT_MIN, INT_MAX));
}

// Without "seed" each call draws a fresh one, so results differ between runs. A null seed counts
// as present and gives 0, which is repeatable.
std::uint32_t seme(const json& in) {
  if (!in.contains("seed")) return std::random_device{}();
  return static_cast<std::uint32_t>(intero(in, "seed", 0, 0, UINT32_MAX));
}

constexpr int kMinGiocatori = 3;
constexpr int kMaxGiocatori = 8;

// Names become keys in the results, so two equal names would merge two seats into one. The size
// check also guarantees that g.front() exists, which opDeal and opScore use as the default for
// PrP.
std::vector<std::string> giocatori(const json& in) {
  auto g = lista(in, "players", true);
  if (g.size() < kMinGiocatori || g.size() > kMaxGiocatori) {
    throw Errore{"field \"players\" must name 3 to 8 players, not " + std::to_string(g.size())};
  }
  std::set<std::string> visti;
  for (const auto& p : g) {
    if (p.empty()) throw Errore{"field \"players\" holds an empty name"};
    if (!visti.insert(p).second) throw Errore{"field \"players\" names \"" + p + "\" twice"};
  }
  return g;
}

int numeroGiocatori(const json& in, const char* k) {
  return static_cast<int>(intero(in, k, 0, kMinGiocatori, kMaxGiocatori));
}

// Checks the card codes of a line: each a rank digit and a suit letter ("" is the record's
// placeholder), and no card twice among all the lists given.
void controllaCarte(std::initializer_list<std::pair<const char*, const std::vector<std::string>*>> liste) {
  std::set<std::string> viste;
  for (const auto& [campo, carte] : liste) {
    for (const auto& c : *carte) {
      if (c.empty()) continue;
      if (!r::isCarta(c)) {
        throw Errore{std::string("field \"") + campo + "\": \"" + c +
                     "\" is not a card (a rank digit and a suit letter c, b, s or d)"};
      }
      if (!viste.insert(c).second) throw Errore{"the card \"" + c + "\" appears twice"};
    }
  }
}

// controllaCarte takes pointers to vectors, so callers keep this result in a named variable until
// the check is done.
std::vector<std::string> valori(const std::map<std::string, std::string>& m) {
  std::vector<std::string> v;
  for (const auto& [nome, carta] : m) v.push_back(carta);
  return v;
}

// k serves only the error message; the search is for nome alone.
void seduto(const std::vector<std::string>& g, const char* k, const std::string& nome) {
  if (std::find(g.begin(), g.end(), nome) == g.end()) {
    throw Errore{std::string("field \"") + k + "\": \"" + nome + "\" is not one of the players"};
  }
}

// Reported next to a settlement so that a reader can see whether gains and losses balance: 2, -1,
// -1 gives 0. An empty map also gives 0.
int somma(const std::map<std::string, int>& m) {
  return std::accumulate(m.begin(), m.end(), 0, [](int a, const auto& p) { return a + p.second; });
}

// "table" must be present but may be an empty object, for a player who has no card on the table to
// follow.
json opPlayable(const json& in) {
  r::VistaTavolo v;
  v.cMan = lista(in, "hand", true);
  v.carteATerra = mappaCarte(in, "table");
  v.primoDiMano = stringa(in, "leader");
  v.trf = briscola(in);
  v.utente = stringa(in, "me");
  v.sqA = lista(in, "sqA");
  v.sqB = lista(in, "sqB");
  const auto aTerra = valori(v.carteATerra);
  controllaCarte({{"hand", &v.cMan}, {"table", &aTerra}});
  // The requirement is worked out from the whole view first, then used to filter the hand, so
  // "requirement" and "playable" in the answer agree with each other.
  const std::string req = r::cartaGiocabile(v);
  const auto w = r::vincenteMano(v);
  return {{"requirement", req},
          {"playable", r::carteGiocabili(v.cMan, req)},
          {"winning", w.giocatore},
          {"trumpedBy", r::chiHaUcciso(v)}};
}

// Asks the same questions as opPlayable about the winner and the trumping, but passes table,
// leader and trump directly because no hand is involved.
json opTrick(const json& in) {
  const auto t = mappaCarte(in, "table");
  const auto aTerra = valori(t);
  controllaCarte({{"table", &aTerra}});
  const std::string l = stringa(in, "leader");
  const char s = briscola(in);
  const auto w = r::vincenteMano(t, l, s);
  return {{"winner", w.giocatore}, {"card", w.carta}, {"trumpedBy", r::chiHaUcciso(t, l, s)}};
}

json opOrder(const json& in) {
  const auto carte = lista(in, "cards", true);
  controllaCarte({{"cards", &carte}});
  return {{"cards", r::ordinacMan(carte, briscola(in))}};
}

json opDeal(const json& in) {
  const auto g = giocatori(in);
  const bool isCmp = flag(in, "isCmp");
  const std::string PrP = stringa(in, "PrP", g.front());
  // One generator feeds the whole deal, so the same seed with the same players and flags repeats
  // it.
  std::mt19937 e(seme(in));
  auto d = r::iniziaPartita(g, isCmp, PrP, r::casualeDa(e), flag(in, "test"));
  if (!d) throw Errore{"no deal for " + std::to_string(g.size()) + " players with isCmp " + (isCmp ? "si" : "no")};
  json mani = json::object(), blocchi = json::object();
  for (std::size_t i = 0; i < g.size(); ++i) {
    // "hands" is sorted by the trump suit for reading, while "blocks" keeps the same cards in the
    // order the deal returned them.
    mani[g[i]] = r::ordinacMan(d->carteGiocatore[i], r::seme(d->briscola));
    blocchi[g[i]] = d->carteGiocatore[i];
  }
  // titolareBriscola is an index into g. When it is negative, trumpHolder is left empty instead of
  // indexing g with it.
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
  // The update is built only when a host is named; its path and value pairs are gathered into one
  // object.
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
    // Gathers the cards of all players into one list, so that a card credited to two players is
    // caught as a duplicate and not only one repeated within a single pile.
    std::vector<std::string> prese;
    for (auto it = c.begin(); it != c.end(); ++it) {
      seduto(s.giocatoriStanza, "cPrs", it.key());
      // The player's name is itself the field name here, so a wrong type is reported under that
      // name. A null entry counts as no cards.
      s.cPrs[it.key()] = lista(c, it.key().c_str());
      prese.insert(prese.end(), s.cPrs[it.key()].begin(), s.cPrs[it.key()].end());
    }
    controllaCarte({{"cPrs", &prese}});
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
  // The personal part is added only when "me" is given; the rest of the answer does not depend on
  // it.
  const std::string me = stringa(in, "me");
  if (!me.empty()) {
    const int stake = numero(in, "stake", 1);
    // The counters start fresh for this line and are dropped afterwards. Only the returned keys
    // are reported.
    r::Statistiche st;
    const auto chiavi = r::aggiornaStatistiche(st, e, s.tPt, me, s.Ch, s.cmp);
    // A name absent from the settlement gets 0 instead of making at() throw.
    const int locale = e.resoconto.count(me) ? e.resoconto.at(me) : 0;
    const long long totale = static_cast<long long>(locale) * stake;  // no int overflow for a large stake
    out["me"] = {{"settlement", locale},
                 {"respect", totale},
                 {"coins", totale},
                 {"countersChanged", chiavi},
                 {"sound", r::nomeSuono(r::suonoFinale(e.deviSuonareMacarena, s.tPt, locale))}};
  }
  return out;
}

json opAbandon(const json& in) {
  const auto g = giocatori(in);
  const std::string Abb = stringa(in, "Abb"), Off = stringa(in, "Off");
  if (Off != "_err") {  // "_err": nobody pays, nobody is named
    seduto(g, "Abb", Abb);
    // An empty Off is accepted, while Abb has to be seated in every case but "_err".
    if (!Off.empty()) seduto(g, "Off", Off);
  }
  const auto e = r::resocontoAbbandono(g, stringa(in, "tPt", "n"), Abb, Off);
  return {{"payer", e.pagante},
          {"unit", e.unita},
          {"settlement", e.resoconto},
          {"sum", somma(e.resoconto)},
          {"comment", e.commentoFinale}};
}

json opPoints(const json& in) {
  // Presence is tested here because numeroGiocatori would answer an absent "n" with its default 0,
  // which lies outside 3 to 8.
  if (!in.contains("n")) throw Errore{"missing field \"n\""};
  const int n = numeroGiocatori(in, "n");
  const auto carte = lista(in, "cards", true);
  controllaCarte({{"cards", &carte}});
  return {{"points", r::contaPunti(carte, n)}, {"minimum", r::minimoPunti(n)}};
}

json opRespect(const json& in) {
  const auto p = r::setPunteggio(numero(in, "risp", 0));
  return {{"title", p.titolo}, {"line", p.riga}};
}

// The row picks the thresholds and "value", 0 by default, is measured against them. A missing row
// matches no named objective and ends in the error that lists the names.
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

// The seed decides the sector and the sector alone decides the coins.
json opWheel(const json& in) {
  std::mt19937 e(seme(in));
  const int s = r::generaVincita(r::casualeDa(e));
  return {{"sector", s}, {"coins", r::premioSettore(s)}};
}

json esegui(const json& in) {
  // Checked first so that an array or a bare number gets this message; otherwise it would be
  // reported as a missing "op".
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
  // An absent, null or empty "op" ends here, apart from a name that is merely unknown.
  if (op.empty()) throw Errore{"missing field \"op\""};
  throw Errore{"unknown op \"" + op + "\""};
}

// Parses a line, refusing an object with a key twice (JSON allows it; the parser would keep the
// last, and the first player's cards or table entry would be lost without a word).
json leggi(std::string_view riga) {
  // One set of keys for each object still open, the innermost last. A key may thus recur in
  // different objects: {"a":{"x":1},"b":{"x":2}} passes, {"a":1,"a":2} does not.
  std::vector<std::set<std::string>> chiavi;
  std::string doppia;
  json in = json::parse(riga, [&](int, json::parse_event_t evento, json& valore) {
    if (evento == json::parse_event_t::object_start) chiavi.emplace_back();
    if (evento == json::parse_event_t::object_end && !chiavi.empty()) chiavi.pop_back();
    // The order of the tests matters: insert runs for every key, and doppia.empty() comes last so
    // that the first duplicate found is the one reported.
    if (evento == json::parse_event_t::key && !chiavi.empty() && !chiavi.back().insert(valore.get<std::string>()).second &&
        doppia.empty()) {
      doppia = valore.get<std::string>();
    }
    return true;
  });
  // Thrown after the parse has finished, so a line that is also malformed is reported as
  // malformed.
  if (!doppia.empty()) throw Errore{"the key \"" + doppia + "\" appears twice in one object"};
  return in;
}

}  // namespace

// parse_error must be caught before std::exception, its base, or the fixed text would give way to
// the parser's own message. Other exceptions, including those from the rules library, are reported
// with their own text, so the caller still gets an answer.
std::string answerLine(std::string_view riga) {
  json out;
  try {
    out = esegui(leggi(riga));
  } catch (const Errore& e) {
    out = {{"error", e.messaggio}};
  } catch (const json::parse_error&) {
    out = {{"error", "malformed JSON"}};
  } catch (const std::exception& e) {
    out = {{"error", e.what()}};
  }
  // An indent of -1 keeps the answer on one line, as the line protocol needs. The replace handler
  // substitutes invalid UTF-8 instead of throwing, which matters because this call is outside the
  // try.
  return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace tarvola::tools
