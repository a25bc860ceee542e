// Hand-end scoring and settlement (all four cases), the abandon settlement, the choice of the
// final sound, the pending penalty, and applying a settlement to cumulative points, coins and respect.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "game/rules/cards.h"
#include "game/rules/seats.h"

namespace tarvola::rules {

// What the hand-end scoring reads from the table state.
struct StatoFineMano {
  Giocatori giocatoriStanza;                 // seat order, n = its length
  std::map<std::string, Carte> cPrs;         // taken cards per player (placeholders allowed; missing = none)
  std::vector<std::string> sqA, sqB;         // sides as in the record ([""] placeholders allowed)
  std::string tPt;                           // "n", "ls", "sl", "cl", "css"
  bool isCmp = false;                        // companion game
  std::string Ch;                            // caller
  std::string cmp;                           // partner (companion game)
  std::string PrP;                           // first bidder of the hand
};

struct EsitoMano {
  int caso = 0;                              // 1..4, the settlement case applied (1 also for a
                                             // companion hand with no known partner: the caller alone)
  std::map<std::string, int> puntiPartita;   // points per player (every seated player, 0 without a list)
  int puntiA = 0, puntiB = 0;
  std::string perdenteLiscio, secondoperdenteLiscio;
  int unita = 1;                             // unit u (cappotto included)
  bool cappotto = false;                     // puntiB == 0 and sqB has more than one member (the +1 unit)
  std::map<std::string, int> resoconto;      // settlement in units, every seated player present; sums to 0
  std::string commentoFinale;
  bool deviSuonareMacarena = false;          // the caller failed: the failure tune
  bool nonSiEFattoLaBase = false;            // the caller took fewer than 3 cards: `nb` + 1 on every client
};

// Steps 1 to 5 of the hand-end scoring.
EsitoMano punteggioMano(const StatoFineMano& s);

struct EsitoAbbandono {
  int unita = 2;
  std::string pagante;                       // who pays ("" when Off is "_err")
  std::map<std::string, int> resoconto;      // sums to 0
  std::string commentoFinale;
};

// Abandon settlement: payer = Off, or Abb when Off is ""; "_err" = nobody pays.
EsitoAbbandono resocontoAbbandono(const Giocatori& giocatoriStanza, const std::string& tPt, const std::string& Abb,
                                  const std::string& Off);

// Steps 6, 8, 9 of the hand-end scoring: cumulative points += settlement; every player's coins
// += settlement × stake. Returns the local change (settlement of utente × stake) to add to `risp` and `monete`.
int applicaResoconto(const std::map<std::string, int>& resoconto, int lastPosta, const std::string& utente,
                     std::map<std::string, int>& punteggiCumulativi, std::map<std::string, int>& moneteGiocatori);

enum class SuonoFinale { Nessuno, Macarena, SolaVinta, Vinto, Perso };
// `emettiSuonoFinale`'s choice from the macarena flag, the hand type and the local settlement.
SuonoFinale suonoFinale(bool deviSuonareMacarena, const std::string& tPt, int resocontoLocale);
std::string nomeSuono(SuonoFinale s);  // "", "macarena", "suonaSolaVinta", "suonaVinto", "suonaPerso"

// The pending penalty `penalita` at each moment of the table.
enum class MomentoPenalita { Distribuzione, Chiama, Sola, Colonna, ChiVuole, Azzera };
int penalita(MomentoPenalita momento, int n, int stake);

}  // namespace tarvola::rules
