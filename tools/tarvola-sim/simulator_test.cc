// The simulator's core at every player count in both modes, two or three hands a table through the room's flow, two tables at once for some: no breach, every
// hand settled; and the command line's answers to bad options.
#include "tools/tarvola-sim/simulator.h"

#include <gtest/gtest.h>

namespace tarvola::sim {
namespace {

TEST(Simulator, EveryPlayerCountInBothModesPlaysItsHandsWithoutABreach) {
  struct Caso {
    int players, mode, tables, hands;
  };
  const Caso casi[] = {{3, 1, 2, 2}, {4, 1, 1, 3}, {5, 1, 1, 2}, {5, 2, 2, 2}, {6, 1, 1, 2},
                       {6, 2, 1, 2}, {7, 1, 1, 2}, {7, 2, 1, 2}, {8, 2, 2, 2}};
  for (const Caso& c : casi) {
    SCOPED_TRACE(std::to_string(c.players) + " players, mode " + std::to_string(c.mode));
    SimOptions o;
    o.tables = c.tables;
    o.players = c.players;
    o.mode = c.mode;
    o.hands = c.hands;
    o.seed = 3;
    const SimReport r = simulate(o);
    for (const auto& e : r.errors) ADD_FAILURE() << e;
    EXPECT_EQ(r.hands, c.tables * c.hands);
    EXPECT_EQ(r.games, c.tables);
  }
}

TEST(Simulator, CommandLine) {
  SimOptions o;
  std::string error;
  ASSERT_TRUE(parseArgs({"--tables", "3", "--players", "6", "--mode", "2", "--hands", "4", "--seed", "9"}, o, error));
  EXPECT_EQ(o.tables, 3);
  EXPECT_EQ(o.players, 6);
  EXPECT_EQ(o.mode, 2);
  EXPECT_EQ(o.hands, 4);
  EXPECT_EQ(o.seed, 9u);
  ASSERT_TRUE(parseArgs({"--faults", "drop=2,slow=300"}, o, error));
  EXPECT_EQ(o.faults, (FaultPlan{.dropsPerTable = 2, .slowMs = 300}));
  ASSERT_TRUE(parseArgs({"--server", "ws://127.0.0.1:7420", "--service-program", "db"}, o, error));
  EXPECT_EQ(o.server, "ws://127.0.0.1:7420");
  EXPECT_EQ(o.serviceProgram, "db");
  ASSERT_TRUE(parseArgs({"--server", "start"}, o, error));
  EXPECT_EQ(o.server, "start");
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"--players", "2"}, {"--players", "9"}, {"--mode", "3"}, {"--hands", "0"}, {"--tables", "x"},
           {"--hands"}, {"--speed", "1"}, {"--faults", "drop"},
           {"--server", "http://127.0.0.1:7420"}, {"--server", "127.0.0.1:7420"}, {"--server", "avvia"}}) {
    SimOptions p;
    EXPECT_FALSE(parseArgs(bad, p, error)) << bad[0];
  }
}

// A restart needs a service the simulator runs: in-process there is none, and one at an address
// is not the simulator's to kill. Refused before anything plays.
TEST(Simulator, RefusesAServiceRestartWithoutAServiceOfItsOwn) {
  for (const std::string server : {"", "ws://127.0.0.1:9"}) {
    SCOPED_TRACE("server \"" + server + "\"");
    SimOptions o;
    o.server = server;
    o.faults.restarts = 1;
    const SimReport r = simulate(o);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_NE(r.errors[0].find("restart"), std::string::npos) << r.errors[0];
    EXPECT_EQ(r.hands, 0);
  }
}

}  // namespace
}  // namespace tarvola::sim
