/*
 * Turns a player count and a vertical offset into screen positions for the seats and their
 * table-card places. A list of entries per count gives each seat's edge, its position along that
 * edge and its row; layoutSedili puts the local seat first, then converts the entries into
 * coordinates, a rotation and a row shift. Nothing is stored between calls, so the same arguments
 * give the same layout.
 */
#include "game/table/seat_layout.h"

#include <algorithm>

#include "game/table/seat.h"

namespace tarvola::table {
namespace {

// The plates' centres on each edge, and how far the table-card place sits from them.
constexpr double kDestraX = 640 - kSeatHeight / 2 - 14;
constexpr double kSinistraX = kSeatHeight / 2 + 14;
constexpr double kAltoY = 50;
constexpr double kBassoY = 656;
constexpr double kPostoDaSeat = kSeatHeight / 2 + 27;  // 27 units clear of the plate
constexpr double kPostoLocaleY = 508;

enum class Fila { Nessuna, Alta, Media };

struct Voce {
  Lato lato;
  double lungo;  // y on the sides, x at the top
  Fila fila;
};

// Entries follow turn order: entry i, counted from 0, becomes seat i + 1, so reordering them would
// reseat players. The default branch serves 8 players, since layoutSedili clamps the count first.
std::vector<Voce> voci(int n) {
  using L = Lato;
  using F = Fila;
  switch (n) {
    case 3: return {{L::Destra, 330, F::Media}, {L::Sinistra, 330, F::Media}};
    case 4: return {{L::Destra, 360, F::Nessuna}, {L::Alto, 320, F::Alta}, {L::Sinistra, 360, F::Nessuna}};
    case 5:
      return {{L::Destra, 380, F::Nessuna}, {L::Alto, 450, F::Alta}, {L::Alto, 190, F::Alta},
              {L::Sinistra, 380, F::Nessuna}};
    case 6:
      return {{L::Destra, 500, F::Nessuna}, {L::Destra, 260, F::Media}, {L::Alto, 320, F::Alta},
              {L::Sinistra, 260, F::Media}, {L::Sinistra, 500, F::Nessuna}};
    case 7:
      return {{L::Destra, 550, F::Nessuna}, {L::Destra, 375, F::Media}, {L::Destra, 200, F::Alta},
              {L::Sinistra, 200, F::Alta}, {L::Sinistra, 375, F::Media}, {L::Sinistra, 550, F::Nessuna}};
    default:
      return {{L::Destra, 550, F::Nessuna}, {L::Destra, 375, F::Media}, {L::Destra, 200, F::Alta},
              {L::Alto, 320, F::Alta},     {L::Sinistra, 200, F::Alta}, {L::Sinistra, 375, F::Media},
              {L::Sinistra, 550, F::Nessuna}};
  }
}

}  // namespace

std::vector<PostoSeduta> layoutSedili(int n, double offSetY) {
  n = std::clamp(n, 3, 8);
  std::vector<PostoSeduta> out;
  PostoSeduta zero;
  zero.seat = {320, kBassoY + offSetY};
  zero.place = {320, kPostoLocaleY + offSetY * (n == 8 ? 2 : 1)};
  out.push_back(zero);
  for (const Voce& v : voci(n)) {
    PostoSeduta p;
    p.lato = v.lato;
    switch (v.lato) {
      case Lato::Destra:
        p.seat = {kDestraX, v.lungo};
        p.rotation = -90;
        p.place = {kDestraX - kPostoDaSeat, v.lungo};
        break;
      case Lato::Sinistra:
        p.seat = {kSinistraX, v.lungo};
        p.rotation = 90;
        p.place = {kSinistraX + kPostoDaSeat, v.lungo};
        break;
      default:
        p.seat = {v.lungo, kAltoY};
        p.rotation = 180;
        p.place = {v.lungo, kAltoY + kPostoDaSeat};
        break;
    }
    // Seat and place rise together, which keeps them 55 units apart. With 6 players and an offset
    // of 60, seat 2 goes from y 260 to 230 and seat 3 from 50 to -10.
    const double up = v.fila == Fila::Alta ? offSetY : v.fila == Fila::Media ? offSetY / 2 : 0;
    p.seat.y -= up;
    p.place.y -= up;
    out.push_back(p);
  }
  return out;
}

// Takes the count unclamped and leaves out the device offset.
Point centroTavolo(int n) { return {320, n >= 7 ? 360.0 : 330.0}; }

}  // namespace tarvola::table
