// The deal: sizes, the cards taken out, the monte, the trump card and the blocks.
// Pure: the caller writes the result (see game/room_record.h, mandaCarte).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "game/rules/cards.h"
#include "game/rules/random.h"
#include "game/rules/seats.h"

namespace tarvola::rules {

struct DimensioniMano {
  int k = 0;                   // cards per player
  int m = 0;                   // monte size (0 in a companion game)
  Carte tolte;                 // cards taken out of the deck before the deal (companion game, 6 or 7 players)
  std::string messaggio;       // message box of the dealing client ("" for none)
};

// The deal-size table. nullopt for a cell that never occurs (companion game with 3 or 4 players,
// monte game with 8) or a count outside 3..8. `test` (the developer switch) forces k = 2.
std::optional<DimensioniMano> dimensioniMano(int n, bool isCmp, bool test = false);

// "no" when (mod is 1 or there are at most 4 players) and there are fewer than 8 players, else "si".
std::string decidiIsCmp(int mod, int n);

struct Distribuzione {
  Carte mazzo;                              // the shuffled deck, after the removals (companion game)
  std::vector<Carte> carteGiocatore;        // one block of k cards per seat index, in deck order
  Carte monte;                              // m cards (empty in a companion game)
  Carta briscola;                           // the trump card; its suit is the trump suit
  int titolareBriscola = -1;                // companion game: seat index of the holder of the trump card
  DimensioniMano dimensioni;
  std::vector<std::string> tracce;          // trace lines: "Mischiata: ...", the hands, the monte, the trump
};

// The deal of `iniziaPartita` (steps 1, 4 to 10): canonical deck, shuffle with r, removals, blocks,
// monte and trump card. PrP is the first bidder (used in a companion game; "" = use the last seat).
// nullopt when dimensioniMano has no cell for (n, isCmp).
std::optional<Distribuzione> iniziaPartita(const Giocatori& giocatoriStanza, bool isCmp, const std::string& PrP,
                                           const Random& r, bool test = false);
// A new hand that replaces the hand whose trump card was `briscolaPrecedente` (a re-deal within a
// game): dealt as iniziaPartita, shuffled again while its trump card would be that same card. The
// clients tell a new hand from the one it replaces by its trump card, and every write of the
// bidding is made for the hand's trump card, so consecutive hands never share one. "" deals as
// iniziaPartita.
std::optional<Distribuzione> iniziaNuovaMano(const Giocatori& giocatoriStanza, bool isCmp, const std::string& PrP,
                                             const Random& r, const Carta& briscolaPrecedente, bool test = false);
// The same deal from an already shuffled 40-card deck (for tests and replays).
std::optional<Distribuzione> distribuisci(Carte mazzoMischiato, const Giocatori& giocatoriStanza, bool isCmp,
                                          const std::string& PrP, bool test = false);

}  // namespace tarvola::rules
