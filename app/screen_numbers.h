#pragma once
// The screen numbers. Many handlers compare the current number (3 or above: a user is logged
// in; 15 or above: at the table), so the numbers are fixed. 10 and 13 are not used; the table
// laid out for n players (3 to 8) is 12 + n.
namespace tarvola::screen {

inline constexpr int kAvvio = 0;          // start-up screen (no number of its own)
inline constexpr int kLogin = 1;
inline constexpr int kRegistrazione = 2;
inline constexpr int kMainMenu = 3;
inline constexpr int kAmici = 4;
inline constexpr int kStanza = 5;         // the room screen (the lobby)
inline constexpr int kStatistiche = 6;
inline constexpr int kClassifica = 7;
inline constexpr int kPub = 8;            // public venues
inline constexpr int kObiettivi = 9;
inline constexpr int kMonete = 11;        // coins and the daily wheel
inline constexpr int kRegole = 12;
inline constexpr int kVuota = 14;         // blank, without set-up
inline constexpr int kTavolo3 = 15;       // the table, 3 players .. kTavolo8 = 20
inline constexpr int kTavolo8 = 20;

constexpr int tavoloPer(int players) { return 12 + players; }
constexpr bool isValid(int n) {
  return (n >= 1 && n <= 9) || n == 11 || n == 12 || (n >= 14 && n <= 20);
}

}  // namespace tarvola::screen
