/*
 * Computes the resting positions and the scale of a hand from its size alone: layoutMano clamps
 * the size, chooses one or two rows and has riga append each row centred on x 0.
 */
#include "game/table/hand_layout.h"

#include <algorithm>

namespace tarvola::table {
namespace {

// The spacing of a row of k cards in a hand of s cards.
double spaziatura(int s, int k) {
  if (s >= 11) return 74;
  // Tested before the hand size, so a row of five in a hand of nine gets 92, not 97.
  if (k == 5) return 92;
  if (s >= 6) return 97;
  if (k == 4) return 117;
  return 147;
}

void riga(std::vector<Point>& out, int s, int k, double y) {
  const double step = spaziatura(s, k);
  for (int i = 0; i < k; ++i) out.push_back({(i - (k - 1) / 2.0) * step, y});
}

}  // namespace

double scalaMano(int s) {
  if (s <= 3) return 1.45;
  if (s == 4) return 1.35;
  if (s == 5) return 1.25;
  if (s <= 10) return 1.173;
  return 1.126;
}

LayoutMano layoutMano(int s) {
  LayoutMano l;
  s = std::min(s, kMaxCarteInMano);
  if (s <= 0) return l;
  l.scala = scalaMano(s);
  if (s <= 5) {
    riga(l.posizioni, s, s, 0);
  } else {
    const int sopra = (s + 1) / 2;
    const bool strette = s >= 11;
    riga(l.posizioni, s, sopra, strette ? -71.7 : -80);
    riga(l.posizioni, s, s - sopra, strette ? 41.8 : 38.35);
  }
  return l;
}

}  // namespace tarvola::table
