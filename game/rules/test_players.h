#pragma once
// For the rules' tests: n players named p0, p1, ... in seat order.

#include <string>

#include "game/rules/seats.h"

namespace tarvola::rules {

inline Giocatori giocatori(int n) {
  Giocatori g;
  for (int i = 0; i < n; ++i) g.push_back("p" + std::to_string(i));
  return g;
}

}  // namespace tarvola::rules
