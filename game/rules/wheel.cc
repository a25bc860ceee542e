/*
 * Draws the daily wheel's sector, prices it in coins and turns it into a rotation that lands
 * within the sector.
 */
#include "game/rules/wheel.h"

#include <cmath>

namespace tarvola::rules {

int generaVincita(const Random& r) {
  const int n = interoCasuale(r, 100) + 1;
  static const int dispari[] = {1, 3, 5, 7};
  int v = dispari[interoCasuale(r, 4)];
  // The limits must go from widest to narrowest, since the last match wins: n = 6 sets 6, then 0,
  // then 2, and stops there.
  if (n <= 18) v = 6;
  if (n <= 10) v = 0;
  if (n <= 7) v = 2;
  if (n <= 5) v = 4;
  return v;
}

int premioSettore(int s) {
  switch (s) {
    case 4: return 100;
    case 2: return 75;
    case 0: return 50;
    case 6: return 25;
    case 1:
    case 3:
    case 5:
    case 7: return 10;
  }
  return 0;
}

int rotazioneRuota(int settore, const Random& r) {
  const int a = static_cast<int>(std::floor(r() * 22.5));
  const int b = static_cast<int>(std::floor(r() * 22.5));
  // Sectors are 45 degrees apart, so a − b, at most 22 either way, stays inside the half-sector of
  // 22.5. Sector 2 with a = 10 and b = 4 gives 2880 − 90 + 6 = 2796.
  return 360 * 8 - 45 * settore + a - b;
}

}  // namespace tarvola::rules
