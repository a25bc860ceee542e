// What a bot decides at the table, as pure functions over what its own client may see: its hand,
// the cards on the table, the trump suit, the sides and the seat order. The bot's driver turns each
// decision into the taps a person would make (the buttons, the cards, the choosers); nothing here
// writes anything. Every choice is deterministic for one seed: ties are broken by the `Dado` passed in.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "game/rules/cards.h"
#include "game/rules/table_view.h"

namespace tarvola::bot {

using rules::Carta;
using rules::Carte;

// A uniform draw in [0, 1), the bot's only source of variety.
using Dado = std::function<double()>;

// What the bot does when the bidding reaches it (or, for the declarations, at any moment).
enum class Puntata { Passa, Chiama, Sola, Colonna, ChiVuole, Poverella };
const char* nome(Puntata p);

// How strong a hand is for playing it: card points, with trumps and the top cards of every suit worth
// more, scaled to the table (the same hand is stronger at three than at eight, where it is shorter).
double forzaMano(const Carte& mano, char trf, int giocatori);

// The bid for a hand with n players. `mioTurno` false asks only for what may be declared out of turn
// (a poverella, or nothing: the bot never declares a sola out of turn). isCmp: a companion game.
Puntata decidiPuntata(const Carte& mano, char trf, int giocatori, bool isCmp, bool mioTurno);

// The monte exchange of a caller: the monte cards to take and as many hand cards to put down, in the
// order to tap them. Takes a monte card when it is better for the hand than the worst card kept;
// always at least one card, so the exchange can be confirmed.
struct Scambio {
  Carte prendi, metti;
};
Scambio scegliScambio(const Carte& mano, const Carte& monte, char trf);

// The card to call in a companion game: the strongest card of the offered ones that the hand lacks,
// the trump suit's first. "" when every offered card is in the hand.
Carta scegliCompagno(const Carte& mano, const Carte& offerte, char trf);

// The card to play now: one of `giocabili` (never empty). Wins a trick worth winning with the cheapest
// card that wins it, gives points to a partner who is winning, and otherwise throws its cheapest card.
Carta scegliCarta(const rules::VistaTavolo& v, const Carte& giocabili, const Dado& dado);

}  // namespace tarvola::bot
