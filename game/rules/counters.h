// The statistics counters, how each changes at a hand end, and the objectives' levels.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "game/rules/settlement.h"

namespace tarvola::rules {

struct Statistiche {
  int pVinte = 0, pPerse = 0, pPareggiate = 0, pTot = 0;
  int lw = 0, ll = 0, lp = 0;
  int sw = 0, sl = 0, sp = 0;
  int scw = 0, scl = 0, scp = 0;
  int clw = 0, cll = 0, clp = 0;
  int clcw = 0, clcl = 0, clcp = 0;
  int csw = 0, csl = 0, csp = 0;
  int cscw = 0, cscl = 0, cscp = 0;
  int cw = 0, cl = 0, cp = 0;
  int nb = 0, capp = 0, str = 0, arr = 0, ucc = 0, ploc = 0, risp = 0;
};

struct ChiaveStatistica {
  const char* chiave;          // record key under `stat` ("w", "l", ...)
  int Statistiche::*campo;     // the in-memory field
};
// The 34 stored counters in the profile save order (`pTot` is never stored).
const std::vector<ChiaveStatistica>& chiaviStatistiche();
// The field behind a record key ("w" -> pVinte); nullptr for an unknown key.
int* campoStatistica(Statistiche& s, const std::string& chiave);

// Hand end (step 10 of the hand-end scoring): the counters moved by the local settlement, the hand type and the local
// user's role, plus `nb` (from the scoring) and `capp`; `pTot` recomputed. Does not touch `risp`.
// Returns the record keys changed, in save order.
std::vector<std::string> aggiornaStatistiche(Statistiche& s, const EsitoMano& esito, const std::string& tPt,
                                             const std::string& utente, const std::string& Ch,
                                             const std::string& cmp);
// Respect at a hand end or an abandon: risp += settlement × stake.
void aggiornaRispetto(Statistiche& s, int resocontoLocale, int lastPosta);

// Objectives.
struct Obiettivo {
  const char* riga;                 // "_tot", "_w", ...
  const char* contatore;            // "pTot" or a record key
  std::array<int, 4> soglie;        // t1 < t2 < t3 < t4
};
const std::vector<Obiettivo>& obiettivi();
int valoreObiettivo(const Statistiche& s, const Obiettivo& o);

struct LivelloObiettivo {
  int livello = 0;      // 0..4; the icon is hidden at 0 and shows frame `livello` otherwise
  int obiettivo = 0;    // the target in the progress text
  std::string testo;    // "<value> / <target>"
};
// A threshold is passed only when the value exceeds it.
LivelloObiettivo livelloObiettivo(int valore, const std::array<int, 4>& soglie);

}  // namespace tarvola::rules
