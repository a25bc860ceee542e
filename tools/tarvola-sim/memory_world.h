#pragma once
// The in-process world: every App headless on one in-memory database (under tarvola-db's built-in
// access rules) and one manual clock. Fast and deterministic: the tests' world.
#include <memory>
#include <vector>

#include "headless/test_world.h"
#include "tools/tarvola-sim/sim_world.h"

namespace tarvola::sim {

class MemoryWorld final : public SimWorld {
 public:
  std::vector<SimClient*> addPlayers(const std::vector<std::string>& names, std::string& error) override;
  void advance(int64_t ms) override { world_.advance(ms); }
  int64_t nowMs() const override { return world_.clock.nowMs(); }
  Json read(const std::string& path) override;
  void setCoins(SimClient& c, int coins) override;
  // One database, written at once: always.
  bool quiet(const std::vector<SimClient*>&) override { return true; }
  bool realTime() const override { return false; }

  testing::TestWorld& testWorld() { return world_; }

 private:
  class Client;
  testing::TestWorld world_;
  std::vector<std::unique_ptr<Client>> clients_;
};

}  // namespace tarvola::sim
