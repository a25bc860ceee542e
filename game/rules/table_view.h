// The table view: the local client's values that the play rules read. The table state machine
// keeps one of these up to date from the room record and passes it to the rules.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "game/rules/cards.h"

namespace tarvola::rules {

struct VistaTavolo {
  std::string utente;                              // the local player (lower case)
  std::vector<std::string> giocatoriStanza;        // seat order (`ord`)
  Carte cMan;                                      // the local hand
  std::map<std::string, Carta> carteATerra;        // name -> card on the table ("" = not played)
  std::string primoDiMano;                         // leader of the current trick
  char trf = '\0';                                 // trump suit letter
  std::vector<std::string> sqA, sqB;               // sides as in the record ([""] placeholders allowed)
};

}  // namespace tarvola::rules
