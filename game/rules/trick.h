// The trick: `vincenteMano`, `chiHaUcciso`, `valoreDellaCartaDelSemeMaggiore`.
#pragma once

#include <map>
#include <string>

#include "game/rules/cards.h"
#include "game/rules/table_view.h"

namespace tarvola::rules {

using CarteATerra = std::map<std::string, Carta>;

struct Vincente {
  Carta carta;            // the winning card ("" when the leader has not played and nobody trumped)
  std::string giocatore;  // the winner's name
};

// Winner of the trick (or of the partial trick so far) led by primoDiMano: the highest trump on the table,
// else the highest card of the led suit. Independent of the map's order.
Vincente vincenteMano(const CarteATerra& carte, const std::string& primoDiMano, char trf);
inline Vincente vincenteMano(const VistaTavolo& v) { return vincenteMano(v.carteATerra, v.primoDiMano, v.trf); }

// The player of the highest trump on the table when the led suit is not trumps; "" otherwise or when
// nobody has trumped.
std::string chiHaUcciso(const CarteATerra& carte, const std::string& primoDiMano, char trf);
inline std::string chiHaUcciso(const VistaTavolo& v) { return chiHaUcciso(v.carteATerra, v.primoDiMano, v.trf); }

// Highest digit among the table cards of suit s; -1 if none.
int valoreDellaCartaDelSemeMaggiore(const CarteATerra& carte, char s);

}  // namespace tarvola::rules
