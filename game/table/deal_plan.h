#pragma once
// The plan of the deal animation: which seat each packet of card backs goes to, how many cards a
// packet holds and when each card flies, counted from the start of the animation (initAnimazione).
//
//   const PianoDistribuzione p = pianoDistribuzione(5, false, 2);   // 5 players, monte game
//   p.pacchetti == 10; p.voli[0].seat == 2; p.durataMs == 3800;
//
// A packet is 4 cards at three and five players, 3 at four, six, seven and eight; after every
// player has had one packet, the packets drop by one card when a hand is 7 or 5 cards, so that
// they add up to the hand (five players of a monte game: 4 then 3; seven and eight: 3 then 2). Packet i (from 1) goes to the current seat, starting with `seatIniziale` and moving to the
// next seat number (from the last seat back to 0); its card j (from 1) flies at i·300 + j·100 ms,
// for 300 ms (the fourth for 200 ms), with the selection sound 200 ms before. The animation ends
// 300 ms per packet + 800 ms after it started, after the last card has landed.
#include <cstdint>
#include <vector>

namespace tarvola::table {

struct VoloCarta {
  int pacchetto = 0;        // 1..pacchetti
  int carta = 0;            // 1..4 within its packet: the card back of the four that flies it
  int seat = 0;             // the seat it goes to (0: the local player's hand)
  int perSeat = 0;          // how many cards this seat had been dealt before this one
  int64_t partenzaMs = 0;   // leaves the deck
  int64_t durataMs = 0;
  int64_t suonoMs() const { return partenzaMs - 200; }
  int64_t arrivoMs() const { return partenzaMs + durataMs; }
};

struct PianoDistribuzione {
  int giocatori = 0;
  int pacchetti = 0;
  int cartePerGiocatore = 0;  // the hand of the mode (what the packets add up to for each seat)
  int monte = 0;              // the cards left on the deck when the deal is over
  int64_t durataMs = 800;     // from the start to the end of the animation
  std::vector<VoloCarta> voli;  // in the order they leave the deck
  // The cards the animation starts with on the deck.
  int carteNelMazzo() const { return static_cast<int>(voli.size()) + monte; }
};

// Packets for n players in the mode (0 for a cell that never occurs).
int pacchettiDistribuzione(int n, bool isCmp);

// The plan for n players (3..8) in the mode, the first packet going to seatIniziale (0..n-1; a
// seat outside that range starts at 0). A cell that never occurs has no flights.
PianoDistribuzione pianoDistribuzione(int n, bool isCmp, int seatIniziale);

}  // namespace tarvola::table
