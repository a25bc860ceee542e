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

  bool watch(const std::string& path, std::function<void(const Json&)> handler, std::string& error) override;
  // The connection is lost as on a network loss and, as the App's own reconnection would,
  // restored kReconnectMs later on the clock.
  bool dropConnection(SimClient& c, std::string& error) override;
  // The client is removed from the world: its App and connection end, the service performs its
  // on-disconnect writes.
  bool kill(SimClient& c, std::string& error) override;
  // The service's events reach the client's connection ms late, in order.
  bool setSlow(SimClient& c, int64_t ms, std::string& error) override;
  static constexpr int64_t kReconnectMs = 3000;

  testing::TestWorld& testWorld() { return world_; }

 private:
  class Client;
  // This world's client behind c (nullptr, with the reason in error, for another's).
  Client* client(SimClient& c, std::string& error);
  testing::TestWorld world_;
  std::vector<std::unique_ptr<Client>> clients_;
};

}  // namespace tarvola::sim
