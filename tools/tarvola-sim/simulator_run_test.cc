// Whole runs in-process on the manual clock, every hand checked (hand_checks.h, course_check.h):
// at every player count in both modes, 20 hands each (4 tables of 5), once on sound connections
// and once with every kind of fault a world in this process can make: two drops per table, one
// slow member per table, one member killed for good. No breach; every table plays its hands,
// but the one where a member was killed, which ends with the abandon in the hand of the kill.
// Each case is a test of its own, so that they run side by side.
#include <gtest/gtest.h>

#include "tools/tarvola-sim/fault_schedule.h"
#include "tools/tarvola-sim/simulator.h"

namespace tarvola::sim {
namespace {

struct Caso {
  int players, mode;
  const char* faults;
};

void PrintTo(const Caso& c, std::ostream* os) {
  *os << c.players << " players, mode " << c.mode << (*c.faults ? ", faults " : "") << c.faults;
}

std::string nome(const ::testing::TestParamInfo<Caso>& i) {
  return std::to_string(i.param.players) + "Players" + (i.param.mode == 1 ? "Monte" : "Companion") +
         (*i.param.faults ? "WithFaults" : "");
}

class SimulatorRun : public ::testing::TestWithParam<Caso> {};

TEST_P(SimulatorRun, TwentyHandsWithoutABreach) {
  const Caso& c = GetParam();
  SimOptions o;
  o.tables = 4;
  o.players = c.players;
  o.mode = c.mode;
  o.hands = 5;
  o.seed = 17;
  std::string error;
  ASSERT_TRUE(parseFaults(c.faults, o.faults, error)) << error;
  const SimReport r = simulate(o);
  for (const auto& e : r.errors) ADD_FAILURE() << e;
  if (o.faults.kills == 0) {
    EXPECT_EQ(r.hands, 20);
    EXPECT_EQ(r.games, 4);
    EXPECT_EQ(r.abandoned, 0);
    return;
  }
  // The killed member's table stops at the hand of the kill; the others play on.
  const auto piano = scheduleFaults(o.faults, o.tables, o.players, o.hands, o.seed, error);
  ASSERT_TRUE(piano) << error;
  int manoUccisa = -1;
  for (const FaultEvent& f : piano->events) {
    if (f.kind == FaultEvent::Kind::Kill) manoUccisa = f.hand;
  }
  EXPECT_EQ(r.abandoned, 1);
  EXPECT_EQ(r.games, 3);
  EXPECT_EQ(r.hands, 15 + manoUccisa + 1);
}

constexpr const char* kGuasti = "drop=2,slow=150,kill=1";

INSTANTIATE_TEST_SUITE_P(EveryTable, SimulatorRun,
                         ::testing::Values(Caso{3, 1, ""}, Caso{4, 1, ""}, Caso{5, 1, ""}, Caso{5, 2, ""},
                                           Caso{6, 1, ""}, Caso{6, 2, ""}, Caso{7, 1, ""}, Caso{7, 2, ""},
                                           Caso{8, 2, ""}, Caso{3, 1, kGuasti}, Caso{4, 1, kGuasti},
                                           Caso{5, 2, kGuasti}, Caso{6, 1, kGuasti}, Caso{7, 2, kGuasti},
                                           Caso{8, 2, kGuasti}),
                         nome);

// The breach's way out of a run: a table quiet for longer than allowed (the 6 s the room waits
// before a start, against 2 s) stops the run, named with its state and its latest log lines.
TEST(SimulatorBreach, ATableQuietLongerThanAllowedStopsTheRunWithItsState) {
  SimOptions o;
  o.players = 3;
  o.stuckMs = 2000;
  const SimReport r = simulate(o);
  ASSERT_EQ(r.errors.size(), 1u);
  const std::string& e = r.errors[0];
  EXPECT_NE(e.find("table 0 (host annaa, 3 players, hand 1): no progress for"), std::string::npos) << e;
  EXPECT_NE(e.find("annaa:screen"), std::string::npos) << e;
  EXPECT_NE(e.find("\"member\":\"brunoa\""), std::string::npos) << e;
  EXPECT_EQ(r.hands, 0);
}

}  // namespace
}  // namespace tarvola::sim
