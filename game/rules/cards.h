// The card code, the 40-card deck, card points, the face index, the hand order and the
// counting predicates on a hand. Pure functions over card codes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvola::rules {

// A card code: rank digit "0".."9" (9 strongest) then suit letter 'c', 'b', 's' or 'd'. "" = no card.
using Carta = std::string;
using Carte = std::vector<Carta>;

// Suit letters in the canonical deck order.
inline constexpr char kSemi[] = {'c', 'b', 's', 'd'};

// True for a two-character code with a digit and one of the four suit letters.
bool isCarta(std::string_view c);
// The card's digit (integer value of its first character); 0 for "" or a non-digit.
int cifra(std::string_view c);
// The card's suit letter (second character); '\0' for a code shorter than two characters.
char seme(std::string_view c);
// Card points: digit − 4 for digits 5..9, else 0.
int puntiCarta(std::string_view c);
// Picture index into the face set: 1 for "" (a card view without card), suit base + digit otherwise.
int indiceFaccia(std::string_view c);
// "coppe", "bastoni", "denari", "spade"; "" for another letter.
std::string nomeSeme(char s);
// "maniglia", "asso", "tre", "due" for 9, 8, 1, 0; "" for the other digits.
std::string nomeCifra(int d);

// The deck `carte` in canonical order: suits c, b, s, d; inside each the digits 1..9 then 0.
Carte mazzo();

// Hand order (`ordinacMan`): trump suit first, then d, c, b, s; inside each suit from 9 down to 0.
// Suits the hand does not hold are left out.
Carte ordinacMan(const Carte& carte, char trf);

// Counting predicates over a hand (the hand is an argument, usually the local `cMan`).
int numeroCarteDelSeme(const Carte& mano, char s);
bool hoUnaCartaDelSeme(const Carte& mano, char s);
bool hoUnaCartaDelSemeMaggiore(const Carte& mano, char s, int d);
// No trump and no card of digit 5 or more.
bool hoLaPoverella(const Carte& mano, char trf);
// The hand holds the trump 9, 8, 7, 6 and 5.
bool possoFareColonna(const Carte& mano, char trf);
// Trump count at which a pass is a "striscio", by number of players (3→5, 4→4, 5→4, 6..8→3; 0 otherwise).
int cartePerStriscio(int n);

// Comma-joined codes, as the trace lines show a list ("1c,2c,...").
std::string joinCarte(const Carte& carte);

}  // namespace tarvola::rules
