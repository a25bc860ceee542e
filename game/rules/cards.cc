/*
 * Works on two-character card codes with pure functions, so calls need no order and share no
 * state. isCarta checks a whole code, whereas cifra and seme check only the character they read
 * and fall back to 0 and '\0', which lets the points, ordering and hand predicates accept ""
 * slots.
 */
#include "game/rules/cards.h"

#include <algorithm>
#include <functional>

namespace tarvola::rules {

bool isCarta(std::string_view c) {
  if (c.size() != 2 || c[0] < '0' || c[0] > '9') return false;
  return c[1] == 'c' || c[1] == 'b' || c[1] == 's' || c[1] == 'd';
}

int cifra(std::string_view c) {
  if (c.empty() || c[0] < '0' || c[0] > '9') return 0;
  return c[0] - '0';
}

char seme(std::string_view c) { return c.size() >= 2 ? c[1] : '\0'; }

int puntiCarta(std::string_view c) {
  const int d = cifra(c);
  return d >= 5 ? d - 4 : 0;
}

// Each suit takes ten consecutive indexes: c 2 to 11, b 12 to 21, d 22 to 31, s 32 to 41, so "7d"
// gives 22 + 7 = 29. This suit order differs from the deck's.
int indiceFaccia(std::string_view c) {
  if (!isCarta(c)) return 1;
  int base = 0;
  switch (c[1]) {
    case 'c': base = 2; break;
    case 'b': base = 12; break;
    case 'd': base = 22; break;
    case 's': base = 32; break;
  }
  return base + cifra(c);
}

std::string nomeSeme(char s) {
  switch (s) {
    case 'c': return "coppe";
    case 'b': return "bastoni";
    case 'd': return "denari";
    case 's': return "spade";
  }
  return "";
}

std::string nomeCifra(int d) {
  switch (d) {
    case 9: return "maniglia";
    case 8: return "asso";
    case 1: return "tre";
    case 0: return "due";
  }
  return "";
}

Carte mazzo() {
  Carte carte;
  carte.reserve(40);
  for (char s : kSemi) {
    // The braces build a string from two characters; parentheses would mean a repeat count and a
    // character.
    for (char d : std::string_view("1234567890")) carte.push_back(std::string{d, s});
  }
  return carte;
}

Carte ordinacMan(const Carte& carte, char trf) {
  Carte ordinate = carte;
  // The digit comes first in the code, so a descending text sort ranks the cards from 9 to 0
  // before they are split by suit.
  std::sort(ordinate.begin(), ordinate.end(), std::greater<>());
  std::string ordineSemi;
  for (char s : {trf, 'd', 'c', 'b', 's'}) {
    // The trump is also among the fixed letters; skipping repeats keeps its cards from being
    // output twice. Trump 's' gives s, d, c, b, and '\0' gives d, c, b, s.
    if (s != '\0' && ordineSemi.find(s) == std::string::npos) ordineSemi.push_back(s);
  }
  Carte risultato;
  risultato.reserve(carte.size());
  for (char s : ordineSemi) {
    for (const auto& c : ordinate) {
      // A card whose suit is not in the list, "" included, is dropped, so the result can be
      // shorter than the input.
      if (seme(c) == s) risultato.push_back(c);
    }
  }
  return risultato;
}

int numeroCarteDelSeme(const Carte& mano, char s) {
  // seme("") is '\0', so without the empty test a blank slot would count when s is '\0'.
  return static_cast<int>(std::count_if(mano.begin(), mano.end(), [s](const Carta& c) { return !c.empty() && seme(c) == s; }));
}

bool hoUnaCartaDelSeme(const Carte& mano, char s) { return numeroCarteDelSeme(mano, s) > 0; }

bool hoUnaCartaDelSemeMaggiore(const Carte& mano, char s, int d) {
  return std::any_of(mano.begin(), mano.end(),
                     [&](const Carta& c) { return !c.empty() && seme(c) == s && cifra(c) >= d; });
}

bool hoLaPoverella(const Carte& mano, char trf) {
  // An empty hand also qualifies, since none_of holds on an empty range.
  return std::none_of(mano.begin(), mano.end(), [&](const Carta& c) { return seme(c) == trf || cifra(c) >= 5; });
}

bool possoFareColonna(const Carte& mano, char trf) {
  for (char d : std::string_view("98765")) {
    if (std::find(mano.begin(), mano.end(), std::string{d, trf}) == mano.end()) return false;
  }
  return true;
}

int cartePerStriscio(int n) {
  switch (n) {
    case 3: return 5;
    case 4:
    case 5: return 4;
    case 6:
    case 7:
    case 8: return 3;
  }
  return 0;
}

std::string joinCarte(const Carte& carte) {
  std::string s;
  for (std::size_t i = 0; i < carte.size(); ++i) {
    if (i) s += ',';
    s += carte[i];
  }
  return s;
}

}  // namespace tarvola::rules
