#pragma once
// The seat layouts for 3 to 8 players on the 640 x 960 table: seat 0 (the local player) at the
// bottom, the others in turn order counter-clockwise as seen on the screen: up the right side,
// across the top, down the left side. Right-side seats are turned -90°, top seats 180°, left-side
// seats 90°; each seat's table-card place lies 24 to 30 units from the plate towards the centre,
// turned like the seat.
//
// The device offset: seat 0 and its place move down by it; the top row (the top seats, and with
// 7 and 8 players the upper side seats) and their places move up by all of it; the middle row of
// the sides (with 6 players the upper side seats) move up by half of it. With 8 players seat 0's
// place moves down by it a second time.
#include <vector>

#include "platform/display/geometry.h"

namespace tarvola::table {

enum class Lato { Basso, Destra, Alto, Sinistra };

struct PostoSeduta {
  Point seat;         // centre of the name plate
  double rotation = 0;
  Point place;        // origin of the table-card place
  Lato lato = Lato::Basso;
};

// Seats 0..n-1 for n players (3..8; other counts are clamped), after the device offset.
std::vector<PostoSeduta> layoutSedili(int n, double offSetY = 0);

// The centre of the table (trump view, table suit sign) for n players.
Point centroTavolo(int n);

}  // namespace tarvola::table
