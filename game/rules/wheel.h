// The prize draw of the daily wheel (`generaVincita`) and the prize table.
#pragma once

#include "game/rules/random.h"

namespace tarvola::rules {

// Draws a sector 0..7: n from 1 to 100; first one of 1, 3, 5, 7 by a second draw; then n <= 18 -> 6,
// n <= 10 -> 0, n <= 7 -> 2, n <= 5 -> 4 (each overriding the one before).
int generaVincita(const Random& r);
// Coins of a sector: 4 -> 100, 2 -> 75, 0 -> 50, 6 -> 25, odd -> 10; 0 outside 0..7.
int premioSettore(int settore);
// The wheel's final rotation in degrees: 360 × 8 − 45 × sector + a − b, a and b whole numbers below 22.5.
int rotazioneRuota(int settore, const Random& r);

}  // namespace tarvola::rules
