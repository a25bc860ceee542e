#pragma once
// Where the places of a hand of s cards rest (1 to 12), in the hand display's own units centred
// on x 0: one row up to 5 cards, two rows from 6 (the upper row holds the larger half), and one
// scale for all places of a hand.
#include <vector>

#include "platform/display/geometry.h"

namespace tarvola::table {

inline constexpr int kMaxCarteInMano = 12;

struct LayoutMano {
  std::vector<Point> posizioni;  // place order
  double scala = 1;
};

// s outside 1..12 is clamped (0 gives an empty layout).
LayoutMano layoutMano(int s);
double scalaMano(int s);

}  // namespace tarvola::table
