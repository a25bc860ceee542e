#pragma once
// The 40-card Italian deck, drawn by the program. A card code is a rank digit "0".."9" and a
// suit letter: "c" coppe (cups), "b" bastoni (batons), "s" spade (swords), "d" denari (coins).
// Digit 9 is the strongest card of a suit. The faces show, for each digit:
//   0 → 2, 1 → 3, 2 → 4, 3 → 5, 4 → 6   (pip cards of two to six pips)
//   5 → Fante, 6 → Cavallo, 7 → Re      (figures, drawn as simple crowned figures)
//   8 → Asso (one large pip), 9 → 7 (seven pips, the "maniglia", marked with a gold star)
// Codes that are not valid cards draw a blank face with a "?" (bad input never crashes).
#include <cairo.h>

#include <string_view>

namespace tarvola::art {

// The design size of a card at scale 1, in stage units.
inline constexpr double kCardWidth = 72;
inline constexpr double kCardHeight = 112;

// The short label printed in the corners: "2".."7", "F", "C", "R", "A".
std::string_view cardCornerLabel(char digit);
bool isCardCode(std::string_view code);

// A card face filling (0, 0, w, h).
void drawCardFace(cairo_t* cr, double w, double h, std::string_view code);
// The card back: a burgundy and gold pattern.
void drawCardBack(cairo_t* cr, double w, double h);
// One suit sign centred at (cx, cy), `size` units tall.
void drawSuitPip(cairo_t* cr, char suit, double cx, double cy, double size);

}  // namespace tarvola::art
