/*
 * Shuffles a deck in place with the caller's random source and returns the resulting order as
 * text.
 */
#include "game/rules/deck.h"

#include <algorithm>

namespace tarvola::rules {

std::string mischiaCarte(Carte& carte, const Random& r) {
  RandomBits bits(r);
  std::shuffle(carte.begin(), carte.end(), bits);
  return "Mischiata: " + joinCarte(carte);
}

}  // namespace tarvola::rules
