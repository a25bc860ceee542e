// The simulator on real connections: one table of five against a tarvola-db of its own, one hand
// during which a member's connection drops and the service is killed with -9 and restarted. The
// App's own reconnection carries every member through, the hand settles and passes every check,
// and the figures of a real run are there.
#include <gtest/gtest.h>

#include "server/testing/server_process.h"
#include "tools/tarvola-sim/simulator.h"

namespace tarvola::sim {
namespace {

TEST(SimulatorService, AHandWithADroppedConnectionAndAServiceRestartSettlesWithoutABreach) {
  SimOptions o;
  o.server = "start";
  o.serviceProgram = server::testing::serviceProgramPath();
  o.players = 5;
  o.hands = 1;
  o.seed = 5;
  o.faults.dropsPerTable = 1;
  o.faults.restarts = 1;
  const SimReport r = simulate(o);
  for (const auto& e : r.errors) ADD_FAILURE() << e;
  for (const auto& p : r.problems) ADD_FAILURE() << "database error: " << p;
  EXPECT_EQ(r.hands, 1);
  EXPECT_EQ(r.games, 1);
  EXPECT_EQ(r.drops, 1);
  EXPECT_EQ(r.restarts, 1);
  EXPECT_GT(r.latencySamples, 0u);
  EXPECT_GT(r.latencyP99Ms, 0);
  EXPECT_GT(r.serviceRssBytes, 0u);
}

}  // namespace
}  // namespace tarvola::sim
