#pragma once
// The result of one game as the scoreboard shows it, and the scoreboard's two views of it: the
// last game (`mostraPunteggi`) and the room's running totals (`mostraPunteggiTotali`). Pure: the
// panel on the room screen (game/table/fine_partita.h) draws what these return.
#include <map>
#include <string>
#include <vector>

#include "game/rules/settlement.h"

namespace tarvola::game {

// One game's result, kept after the table is left: the room screen shows it again until the user
// returns to the main menu, and the next start reads its caller and settlement.
struct RisultatoPartita {
  std::map<std::string, int> resoconto;           // settlement in units per player (sums to 0)
  std::string Ch;                                 // the caller ("" in a liscio)
  std::string tPt;                                // "n", "ls", "sl", "cl", "css", or "abb" after an abandon
  std::string cmp;                                // the partner ("" none)
  bool isCmp = false;                             // companion game
  std::vector<std::string> tGiocatori;            // the players, in turn order
  std::vector<std::string> sqB;                   // side B (its rows take the second look)
  int puntiA = 0, puntiB = 0;                     // the sides' points
  std::map<std::string, int> puntiPartita;        // points per player in the hand
  std::map<std::string, int> punteggiCumulativi;  // the room's running totals after this game
  std::string commentoFinale;
  int resocontoLocale = 0;                        // the local player's settlement in units
  int posta = 1;                                  // the stake: coins and respect per unit
  int rispettoTotale = 0;                         // the local player's respect after the game
  std::map<std::string, std::string> pronto;      // the ready flags of the record's `pnt`
  rules::SuonoFinale suono = rules::SuonoFinale::Nessuno;
  bool abbandono() const { return tPt == "abb"; }
};

// The scoreboard has thirteen rows g0..g12.
inline constexpr int kRighePunteggi = 13;

struct RigaPunteggio {
  std::string nome;                // as stored (lower case)
  int aspetto = 1;                 // 1 side A or nobody's side, 2 side B
  bool puntiVisibili = true;       // the hand-points field shows
  std::string puntiPartita;        // the hand points
  std::string resoconto;           // the settlement with its sign ("" in the totals)
  std::string totale;              // the running total (signed in the last game, plain in the totals)
};

struct VistaPunteggi {
  int layout = 2;                  // 1: the sides' totals above the rows; 2: rows only
  int puntiA = 0, puntiB = 0;
  std::vector<RigaPunteggio> righe;  // at most kRighePunteggi
  std::string commento;
  bool totali = false;             // the running totals' view
};

// A number with a plus sign when positive ("+3", "0", "-2").
std::string conSegno(int v);
// The respect box's first line: "<±x> DI RISPETTO", x = the local settlement × the stake.
std::string testoRispetto(int resocontoLocale, int posta);

// The last game: layout 1 with the sides' totals, layout 2 after a liscio or an abandon (which
// also hides the hand points); a row per player of tGiocatori, the side B rows in the second look.
VistaPunteggi mostraPunteggi(const RisultatoPartita& r);
// The running totals, highest first: a row per entry of punteggiCumulativi in name order (the
// first thirteen), plain totals, no hand points, no settlement; equal totals keep their order.
// The comment stays the game's.
VistaPunteggi mostraPunteggiTotali(const RisultatoPartita& r);

}  // namespace tarvola::game
