// The deal animation's plan for every table, and the animation widget stopped, left and ended.
#include "game/table/deal_animation.h"

#include <gtest/gtest.h>

#include <map>

#include "game/rules/deal.h"
#include "game/table/widgets_fixture.h"

namespace tarvola::table {
namespace {

using testing::Bench;
using testing::RecordingHost;

struct CasoPiano {
  int n;
  bool cmp;
  int pacchetti;
};

TEST(DealPlan, EveryTableDealsItsHandsInPacketsRoundTheSeatsWithinTheAnimationsTime) {
  const CasoPiano casi[] = {{3, false, 9},  {4, false, 12}, {5, false, 10}, {5, true, 10}, {6, false, 12},
                            {6, true, 12},  {7, false, 14}, {7, true, 14},  {8, true, 16}};
  for (const CasoPiano& c : casi) {
    for (int primo = 0; primo < c.n; primo += c.n - 1) {
      SCOPED_TRACE(std::to_string(c.n) + (c.cmp ? " companion" : " monte") + ", first seat " + std::to_string(primo));
      const PianoDistribuzione p = pianoDistribuzione(c.n, c.cmp, primo);
      const auto dim = rules::dimensioniMano(c.n, c.cmp);
      ASSERT_TRUE(dim);
      EXPECT_EQ(p.pacchetti, c.pacchetti);
      EXPECT_EQ(p.durataMs, 300 * c.pacchetti + 800);
      // Every card of the deck is either dealt or left as the monte.
      EXPECT_EQ(p.carteNelMazzo(), c.n * dim->k + dim->m);
      EXPECT_EQ(p.monte, dim->m);
      std::map<int, int> perSeat;
      int pacchetto = 0, seat = -1;
      for (size_t f = 0; f < p.voli.size(); ++f) {
        const VoloCarta& v = p.voli[f];
        // A new packet goes to the next seat, the first to the first seat.
        if (v.pacchetto != pacchetto) {
          EXPECT_EQ(v.pacchetto, pacchetto + 1);
          EXPECT_EQ(v.seat, pacchetto == 0 ? primo : (seat + 1) % c.n);
          pacchetto = v.pacchetto;
          seat = v.seat;
        }
        EXPECT_EQ(v.seat, seat);
        EXPECT_EQ(v.perSeat, perSeat[v.seat]++);
        EXPECT_GE(v.suonoMs(), 0);
        EXPECT_LE(v.arrivoMs(), p.durataMs - 200) << "lands before the animation ends";
        // Four backs are enough: the next flight of a back leaves once it has landed.
        for (size_t g = f + 1; g < p.voli.size(); ++g) {
          if (p.voli[g].carta == v.carta) {
            EXPECT_GE(p.voli[g].partenzaMs, v.arrivoMs());
            break;
          }
        }
      }
      EXPECT_EQ(pacchetto, c.pacchetti);
      for (int k = 0; k < c.n; ++k) EXPECT_EQ(perSeat[k], dim->k) << "seat " << k;
    }
  }
  // A table that never occurs (a companion game at three, a monte game at eight) waits without cards.
  for (const auto& [n, cmp] : {std::pair{3, true}, std::pair{8, false}}) {
    const PianoDistribuzione p = pianoDistribuzione(n, cmp, 0);
    EXPECT_TRUE(p.voli.empty()) << n;
    EXPECT_EQ(p.durataMs, 800) << n;
  }
}

// The documented example: five players of a monte game get 4 cards each, then 3 each.
TEST(DealPlan, FivePlayersOfAMonteGameGetFourCardsEachThenThree) {
  const PianoDistribuzione p = pianoDistribuzione(5, false, 2);
  std::vector<int> pacchetti(p.pacchetti, 0);
  for (const VoloCarta& v : p.voli) ++pacchetti[v.pacchetto - 1];
  EXPECT_EQ(pacchetti, (std::vector<int>{4, 4, 4, 4, 4, 3, 3, 3, 3, 3}));
  // The first card flies 400 ms in, announced 200 ms before; the fourth of a packet flies 200 ms.
  EXPECT_EQ(p.voli[0].partenzaMs, 400);
  EXPECT_EQ(p.voli[0].suonoMs(), 200);
  EXPECT_EQ(p.voli[3].durataMs, 200);
  EXPECT_EQ(p.voli[1].durataMs, 300);
}

bool qualcunoInVolo(DealAnimation& a) {
  for (int d = 0; d < 4; ++d)
    if (a.dorso(d).visible) return true;
  return false;
}

TEST(DealAnimation, StoppedHalfWayOrLeftWithTheScreenItFliesAndSoundsNoMore) {
  // A new hand (prepara) or a new game (ferma) stops the deal where it is.
  for (const bool nuovaMano : {true, false}) {
    SCOPED_TRACE(nuovaMano ? "a new hand" : "a new game");
    Bench b(5);
    DealAnimation& a = b.widgets.distribuzione;
    b.widgets.avviaDistribuzione(pianoDistribuzione(5, false, 0));
    b.advance(1500);
    ASSERT_TRUE(qualcunoInVolo(a));
    ASSERT_LT(a.nelMazzo(), 40);
    const int suoni = b.host.sel;
    ASSERT_GT(suoni, 0);
    if (nuovaMano) {
      a.prepara(40);
      EXPECT_TRUE(a.visible);
      EXPECT_EQ(a.nelMazzo(), 40);
    } else {
      a.ferma();
      EXPECT_FALSE(a.visible);
    }
    b.advance(5000);
    EXPECT_FALSE(qualcunoInVolo(a));
    EXPECT_FALSE(a.inCorso());
    EXPECT_EQ(b.host.sel, suoni);
  }
  // The table screen goes during the deal: nothing of it runs on.
  Bench b(5);
  const size_t timers = b.loop.pendingTimers();
  auto a = DisplayObject::make<DealAnimation>(b.metrics, b.tweens, b.host);
  a->avvia(pianoDistribuzione(5, true, 1), [](const VoloCarta&) { return MetaCarta{{320, 800}, 0, 1}; });
  b.advance(1000);
  const int suoni = b.host.sel;
  a.reset();
  b.advance(5000);
  EXPECT_EQ(b.host.sel, suoni);
  EXPECT_LE(b.loop.pendingTimers(), timers);
}

TEST(DealAnimation, TheEndHidesTheDeckAtOnceOrFadesItOut) {
  for (const bool dissolvi : {false, true}) {
    SCOPED_TRACE(dissolvi ? "companion game" : "monte game");
    Bench b(5);
    DealAnimation& a = b.widgets.distribuzione;
    const PianoDistribuzione p = pianoDistribuzione(5, dissolvi, 0);
    b.widgets.avviaDistribuzione(p);
    b.advance(p.durataMs);
    EXPECT_FALSE(qualcunoInVolo(a));
    EXPECT_EQ(a.nelMazzo(), p.monte);
    EXPECT_EQ(b.host.sel, static_cast<int>(p.voli.size()));
    a.termina(dissolvi);
    if (!dissolvi) {
      EXPECT_FALSE(a.visible);
      continue;
    }
    b.advance(250);
    EXPECT_EQ(a.alpha, 1);  // still for 0.3 s
    b.advance(550);
    EXPECT_TRUE(a.visible);
    EXPECT_GT(a.alpha, 0);
    EXPECT_LT(a.alpha, 1);
    b.advance(500);
    EXPECT_FALSE(a.visible);
    EXPECT_EQ(a.alpha, 1);  // ready for the next deal
  }
}

}  // namespace
}  // namespace tarvola::table
