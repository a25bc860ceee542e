/*
 * Turns one finished hand into counter changes and grades counters against objective thresholds. A
 * static table pairs record keys with member pointers, and campoStatistica searches it, so the
 * hand-end update and valoreObiettivo both reach fields by key. The table's order matters too,
 * because aggiornaStatistiche returns its changed keys in that order.
 */
#include "game/rules/counters.h"

namespace tarvola::rules {

const std::vector<ChiaveStatistica>& chiaviStatistiche() {
  using S = Statistiche;
  static const std::vector<ChiaveStatistica> k = {
      {"w", &S::pVinte},   {"l", &S::pPerse},  {"p", &S::pPareggiate}, {"lw", &S::lw},     {"ll", &S::ll},
      {"lp", &S::lp},      {"sw", &S::sw},     {"sl", &S::sl},         {"sp", &S::sp},     {"scw", &S::scw},
      {"scl", &S::scl},    {"scp", &S::scp},   {"clw", &S::clw},       {"cll", &S::cll},   {"clp", &S::clp},
      {"clcw", &S::clcw},  {"clcl", &S::clcl}, {"clcp", &S::clcp},     {"csw", &S::csw},   {"csl", &S::csl},
      {"csp", &S::csp},    {"cscw", &S::cscw}, {"cscl", &S::cscl},     {"cscp", &S::cscp}, {"cw", &S::cw},
      {"cl", &S::cl},      {"cp", &S::cp},     {"nb", &S::nb},         {"capp", &S::capp}, {"str", &S::str},
      {"arr", &S::arr},    {"ucc", &S::ucc},   {"ploc", &S::ploc},     {"risp", &S::risp},
  };
  return k;
}

int* campoStatistica(Statistiche& s, const std::string& chiave) {
  // The total has no row in the table, so it needs its own branch for the "_tot" objective to read
  // it by name.
  if (chiave == "pTot") return &s.pTot;
  for (const auto& c : chiaviStatistiche()) {
    if (chiave == c.chiave) return &(s.*(c.campo));
  }
  return nullptr;
}

std::vector<std::string> aggiornaStatistiche(Statistiche& s, const EsitoMano& esito, const std::string& tPt,
                                             const std::string& utente, const std::string& Ch,
                                             const std::string& cmp) {
  std::vector<std::string> chiavi;
  auto it = esito.resoconto.find(utente);
  // A user with no settlement entry counts as 0, so the hand is recorded as a draw.
  const int r = it == esito.resoconto.end() ? 0 : it->second;
  // index 0 = gain, 1 = loss, 2 = zero
  const int quale = r > 0 ? 0 : (r < 0 ? 1 : 2);
  // Picks one key of the triple by the sign of the settlement. The lookup is dereferenced
  // unchecked, so a literal passed here must exist in the table.
  auto conta = [&](const char* w, const char* l, const char* p) {
    const char* k = quale == 0 ? w : (quale == 1 ? l : p);
    ++*campoStatistica(s, k);
    chiavi.push_back(k);
  };
  // Without the empty check, an empty user would match an empty Ch and move the caller counters.
  const bool chiamante = !utente.empty() && utente == Ch;
  conta("w", "l", "p");
  if (tPt == "ls") conta("lw", "ll", "lp");
  if (tPt == "sl") {
    conta("sw", "sl", "sp");
    if (chiamante) conta("scw", "scl", "scp");
  }
  if (tPt == "cl") {
    conta("clw", "cll", "clp");
    if (chiamante) conta("clcw", "clcl", "clcp");
  }
  if (tPt == "css") {
    conta("csw", "csl", "csp");
    if (chiamante) conta("cscw", "cscl", "cscp");
  }
  if (chiamante) conta("cw", "cl", "cp");
  if (esito.nonSiEFattoLaBase) {
    ++s.nb;
    chiavi.push_back("nb");
  }
  const bool cappotto = esito.puntiB == 0 && tPt != "ls";
  if (cappotto && r > 0 && (chiamante || (!utente.empty() && utente == cmp))) {
    ++s.capp;
    chiavi.push_back("capp");
  }
  // Derived again from the three outcomes instead of incremented, so 3 won, 2 lost and 1 drawn
  // give 6.
  s.pTot = s.pVinte + s.pPerse + s.pPareggiate;
  // Keep the save order.
  std::vector<std::string> ordinate;
  for (const auto& c : chiaviStatistiche()) {
    for (const auto& k : chiavi) {
      if (k == c.chiave) ordinate.push_back(k);
    }
  }
  return ordinate;
}

void aggiornaRispetto(Statistiche& s, int resocontoLocale, int lastPosta) { s.risp += resocontoLocale * lastPosta; }

const std::vector<Obiettivo>& obiettivi() {
  static const std::vector<Obiettivo> o = {
      {"_tot", "pTot", {400, 1000, 2000, 4000}}, {"_w", "w", {500, 1250, 2500, 5000}},
      {"_sw", "sw", {10, 25, 50, 100}},          {"_ploc", "ploc", {100, 250, 500, 1000}},
      {"_cw", "cw", {100, 250, 500, 1000}},      {"_ucc", "ucc", {200, 500, 1000, 2000}},
      {"_arr", "arr", {400, 1000, 2000, 4000}},  {"_capp", "capp", {20, 50, 100, 200}},
      {"_str", "str", {20, 50, 100, 200}},
  };
  return o;
}

int valoreObiettivo(const Statistiche& s, const Obiettivo& o) {
  // campoStatistica needs a mutable reference, so the lookup runs on a copy and the value is read
  // before the copy goes away.
  Statistiche copia = s;
  const int* p = campoStatistica(copia, o.contatore);
  return p ? *p : 0;
}

LivelloObiettivo livelloObiettivo(int v, const std::array<int, 4>& t) {
  LivelloObiettivo l;
  // The chain relies on ascending thresholds. With 400 and 1000 as the first two, 400 stays at
  // level 0 and 401 gives level 1 with target 1000. Past the last threshold the target stays at
  // t[3], as in "4001 / 4000".
  if (v <= t[0]) l = {0, t[0], ""};
  else if (v <= t[1]) l = {1, t[1], ""};
  else if (v <= t[2]) l = {2, t[2], ""};
  else if (v <= t[3]) l = {3, t[3], ""};
  else l = {4, t[3], ""};
  l.testo = std::to_string(v) + " / " + std::to_string(l.obiettivo);
  return l;
}

}  // namespace tarvola::rules
