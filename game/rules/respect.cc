/*
 * Picks the title and the score line from the first band whose upper bound the score does not
 * exceed.
 */
#include "game/rules/respect.h"

namespace tarvola::rules {

Rispetto setPunteggio(int risp) {
  const std::string base = "Rispetto: " + std::to_string(risp);
  struct Fascia {
    int finoA;
    const char* titolo;
  };
  // Bounds must stay ascending and are inclusive: 50 is still Novello, 51 is Pro.
  static const Fascia fasce[] = {{50, "Novello"},     {200, "Pro"},       {600, "Esperto"},
                                 {2000, "Anziano"},   {6000, "Leggenda"}, {12000, "Prodigio"}};
  if (risp < 0) return {"Novello", base};
  for (const auto& f : fasce) {
    if (risp <= f.finoA) return {f.titolo, base + " / " + std::to_string(f.finoA)};
  }
  return {"Prescelto", base};
}

}  // namespace tarvola::rules
