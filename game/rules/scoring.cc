/*
 * Adds card values and trick points in one pass, skipping placeholders so that they neither score
 * nor help to fill a trick.
 */
#include "game/rules/scoring.h"

namespace tarvola::rules {

Carte senzaSegnaposto(const Carte& prese) {
  Carte r;
  for (const auto& c : prese) {
    if (!c.empty()) r.push_back(c);
  }
  return r;
}

int numeroCarte(const Carte& prese) { return static_cast<int>(senzaSegnaposto(prese).size()); }

int contaPunti(const Carte& prese, int n) {
  int punti = 0, carte = 0;
  for (const auto& c : prese) {
    if (c.empty()) continue;
    ++carte;
    punti += puntiCarta(c);
  }
  if (n > 0) {
    punti += carte / n;
    // Six cards with n = 5 give 1 + 1 trick points; five cards with n = 4 give just 1.
    if (n >= 5 && carte % n != 0) punti += 1;
  }
  return punti;
}

int minimoPunti(int n) {
  switch (n) {
    case 3: return 25;
    case 4: return 18;
    case 5: return 16;
    case 6: return 14;
    case 7: return 12;
  }
  return 0;
}

}  // namespace tarvola::rules
