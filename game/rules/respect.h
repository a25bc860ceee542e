// The respect line and title of the main menu (`setPunteggio`'s table).
#pragma once

#include <string>

namespace tarvola::rules {

struct Rispetto {
  std::string titolo;  // txtReputazione
  std::string riga;    // txtPunteggio
};
Rispetto setPunteggio(int risp);

}  // namespace tarvola::rules
