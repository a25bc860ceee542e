// The world's own controls: a watch sees every value the service gives a path, in order, and a
// removed client is gone as a killed app is (its on-disconnect writes performed).
#include "headless/test_world.h"

#include <gtest/gtest.h>

namespace tarvola::testing {
namespace {

TEST(TestWorld, AWatchSeesEveryValueInTheServicesOrder) {
  TestWorld world;
  TestClient& anna = world.addClient("anna");
  std::vector<Json> visti;
  world.watch("users/anna/nota", [&visti](const Json& v) { visti.push_back(v); });
  world.advance(100);
  // Three writes in one turn of anna's loop: none may be folded into the next.
  anna.db->set("users/anna/nota", 1);
  anna.db->set("users/anna/nota", 2);
  anna.db->remove("users/anna/nota");
  world.advance(100);
  EXPECT_EQ(visti, (std::vector<Json>{nullptr, 1, 2, nullptr}));
}

TEST(TestWorld, ARemovedClientIsGoneAndItsOnDisconnectWritesHappen) {
  TestWorld world;
  world.addClient("anna");
  TestClient& bruno = world.addClient("bruno");
  world.advance(20000);  // the heartbeats
  std::vector<Json> presenza;
  world.watch("users/bruno/oL/t", [&presenza](const Json& v) { presenza.push_back(v); });
  world.advance(100);
  ASSERT_EQ(presenza.size(), 1u);
  world.remove(bruno);
  world.advance(100);
  EXPECT_EQ(world.clients.size(), 1u);
  EXPECT_EQ(world.clients[0]->name, "anna");
  ASSERT_EQ(presenza.size(), 2u);
  EXPECT_NE(presenza[1], presenza[0]);
  world.advance(60000);  // nothing of bruno runs any more
  EXPECT_EQ(presenza.size(), 2u);
}

}  // namespace
}  // namespace tarvola::testing
