// Points: `contaPunti` and `minimoPunti`.
#pragma once

#include "game/rules/cards.h"

namespace tarvola::rules {

// Points of a list of taken cards with n players: card points + trick points (cards / n rounded down,
// plus one when n >= 5 and there is a remainder). Empty entries (the placeholder "") are ignored.
int contaPunti(const Carte& prese, int n);
// Number of real cards in a list (placeholders "" not counted).
int numeroCarte(const Carte& prese);
// Step 1 of contaPunti: the list without its empty entries.
Carte senzaSegnaposto(const Carte& prese);
// The caller's minimum: 25, 18, 16, 14, 12 for 3..7 players, 0 for any other count.
int minimoPunti(int n);

}  // namespace tarvola::rules
