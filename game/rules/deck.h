// The shuffle (`mischiaCarte`): an unbiased Fisher–Yates shuffle (std::shuffle) driven by
// the injected random source, instead of a sort with a coin-flip comparison (undefined behaviour for
// std::sort and biased in any comparison sort). See docs/rules-notes.md. `randomize` is not kept:
// nothing needs it any more.
#pragma once

#include <string>

#include "game/rules/cards.h"
#include "game/rules/random.h"

namespace tarvola::rules {

// Shuffles `carte` in place and returns the trace line "Mischiata: " followed by the deck (comma-joined).
std::string mischiaCarte(Carte& carte, const Random& r);

}  // namespace tarvola::rules
