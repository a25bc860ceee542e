// Where a plan's faults fall: as many as it says, where the rules of the schedule put them, the
// same for the same seed, and a clear refusal of a plan the run cannot hold.
#include "tools/tarvola-sim/fault_schedule.h"

#include <set>

#include <gtest/gtest.h>

namespace tarvola::sim {
namespace {

TEST(FaultSchedule, PutsEveryFaultWhereTheScheduleSays) {
  struct Caso {
    FaultPlan plan;
    int tables, players, hands;
  };
  const Caso casi[] = {
      {{.dropsPerTable = 2}, 3, 4, 5},
      {{.kills = 3}, 3, 8, 20},
      {{.dropsPerTable = 1, .kills = 1, .slowMs = 300}, 2, 3, 1},
      {{.slowMs = 50}, 4, 6, 2},
      {{}, 2, 5, 2},
      {{.kills = 1, .restarts = 2}, 2, 4, 3},
      {{.kills = 2, .restarts = 1}, 2, 4, 3},
  };
  for (const Caso& c : casi) {
    SCOPED_TRACE(formatFaults(c.plan) + " tables " + std::to_string(c.tables));
    std::string error;
    const auto s = scheduleFaults(c.plan, c.tables, c.players, c.hands, 11, error);
    ASSERT_TRUE(s) << error;
    std::map<int, int> drops;
    std::set<int> killed, restarted;
    int restarts = 0;
    for (const FaultEvent& f : s->events) {
      EXPECT_GE(f.hand, 0);
      EXPECT_LT(f.hand, c.hands);
      EXPECT_GE(f.seat, 0);
      EXPECT_LT(f.seat, c.players);
      EXPECT_GE(f.afterCards, 0);
      if (f.kind == FaultEvent::Kind::Drop) {
        ++drops[f.table];
        EXPECT_LT(f.afterCards, 2 * c.players);
      } else if (f.kind == FaultEvent::Kind::Restart) {
        ++restarts;
        restarted.insert(f.table);
      } else {
        EXPECT_TRUE(killed.insert(f.table).second) << "two kills at table " << f.table;
        EXPECT_NE(f.seat, 0) << "the host killed";
        EXPECT_LT(f.afterCards, c.players) << "killed after the first trick";
      }
    }
    for (int t = 0; t < c.tables; ++t) EXPECT_EQ(drops[t], c.plan.dropsPerTable) << t;
    EXPECT_EQ(static_cast<int>(killed.size()), c.plan.kills);
    EXPECT_EQ(restarts, c.plan.restarts);
    // On a table no kill ends, while there is one.
    for (int t : restarted) EXPECT_TRUE(!killed.count(t) || c.plan.kills == c.tables) << t;
    ASSERT_EQ(static_cast<int>(s->slowSeat.size()), c.tables);
    for (int seat : s->slowSeat) {
      if (c.plan.slowMs > 0) {
        EXPECT_GE(seat, 0);
        EXPECT_LT(seat, c.players);
      } else {
        EXPECT_EQ(seat, -1);
      }
    }
  }
}

TEST(FaultSchedule, TheSameSeedGivesTheSameRunAnotherSeedAnother) {
  const FaultPlan plan{.dropsPerTable = 3, .kills = 2, .slowMs = 100};
  std::string error;
  const auto a = scheduleFaults(plan, 4, 6, 10, 7, error), b = scheduleFaults(plan, 4, 6, 10, 7, error),
             c = scheduleFaults(plan, 4, 6, 10, 8, error);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->events, b->events);
  EXPECT_EQ(a->slowSeat, b->slowSeat);
  EXPECT_NE(a->events, c->events);
}

TEST(FaultSchedule, GivesEachEventOnceWhenItsHandHasPlayedItsCards) {
  FaultSchedule s;
  s.events = {{FaultEvent::Kind::Drop, 0, 1, 2, 3}, {FaultEvent::Kind::Kill, 0, 2, 2, 0}, {FaultEvent::Kind::Drop, 1, 0, 2, 0}};
  struct Passo {
    int table, hand, cards;
    size_t attesi;
  };
  // In order: another hand, the kill first (after 0 cards), the drop after 3, nothing twice,
  // the other table's own.
  const Passo passi[] = {{0, 1, 9, 0}, {0, 2, 0, 1}, {0, 2, 2, 0}, {0, 2, 3, 1}, {0, 2, 9, 0}, {1, 2, 5, 1}, {1, 2, 6, 0}};
  for (const Passo& p : passi) {
    EXPECT_EQ(s.due(p.table, p.hand, p.cards).size(), p.attesi) << p.table << " " << p.hand << " " << p.cards;
  }
}

TEST(FaultSchedule, RefusesMoreKillsThanTables) {
  std::string error;
  EXPECT_FALSE(scheduleFaults({.kills = 3}, 2, 4, 5, 1, error));
  EXPECT_NE(error.find("kill=3"), std::string::npos) << error;
}

}  // namespace
}  // namespace tarvola::sim
