#include "game/table/deal_plan.h"

#include "game/rules/deal.h"

namespace tarvola::table {
namespace {

constexpr int64_t kPassoPacchettoMs = 300;
constexpr int64_t kPassoCartaMs = 100;
constexpr int64_t kVoloMs = 300;
constexpr int64_t kVoloQuartaMs = 200;
constexpr int64_t kCodaMs = 800;

}  // namespace

int pacchettiDistribuzione(int n, bool isCmp) {
  static constexpr int kMonte[] = {0, 0, 0, 9, 12, 10, 12, 14, 0};
  static constexpr int kCompagno[] = {0, 0, 0, 0, 0, 10, 12, 14, 16};
  if (n < 0 || n > 8) return 0;
  return isCmp ? kCompagno[n] : kMonte[n];
}

PianoDistribuzione pianoDistribuzione(int n, bool isCmp, int seatIniziale) {
  PianoDistribuzione p;
  p.giocatori = n;
  p.pacchetti = pacchettiDistribuzione(n, isCmp);
  p.durataMs = kPassoPacchettoMs * p.pacchetti + kCodaMs;
  const auto dimensioni = rules::dimensioniMano(n, isCmp);
  if (p.pacchetti == 0 || !dimensioni) {
    p.pacchetti = 0;
    p.durataMs = kCodaMs;
    return p;
  }
  p.cartePerGiocatore = dimensioni->k;
  p.monte = dimensioni->m;
  // 4 cards at three and five players, 3 at the others (seven players too: 3 then 2 add up to 5).
  const int perPacchetto = n == 3 || n == 5 ? 4 : 3;
  const bool cala = dimensioni->k == 7 || dimensioni->k == 5;
  std::vector<int> date(n, 0);
  int seat = seatIniziale >= 0 && seatIniziale < n ? seatIniziale : 0;
  for (int i = 1; i <= p.pacchetti; ++i) {
    const int carte = cala && i > n ? perPacchetto - 1 : perPacchetto;
    for (int j = 1; j <= carte; ++j) {
      VoloCarta v;
      v.pacchetto = i;
      v.carta = j;
      v.seat = seat;
      v.perSeat = date[seat]++;
      v.partenzaMs = i * kPassoPacchettoMs + j * kPassoCartaMs;
      v.durataMs = j == 4 ? kVoloQuartaMs : kVoloMs;
      p.voli.push_back(v);
    }
    seat = (seat + 1) % n;
  }
  return p;
}

}  // namespace tarvola::table
