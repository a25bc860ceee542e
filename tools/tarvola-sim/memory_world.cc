#include "tools/tarvola-sim/memory_world.h"

#include <stdexcept>

namespace tarvola::sim {

class MemoryWorld::Client final : public SimClient {
 public:
  explicit Client(testing::TestClient& c) : c_(c) {}
  const std::string& name() const override { return c_.name; }
  App& app() override { return *c_.app; }
  EventLoop& loop() override { return c_.loop; }
  Database& db() override { return *c_.db; }

 private:
  testing::TestClient& c_;
};

std::vector<SimClient*> MemoryWorld::addPlayers(const std::vector<std::string>& names, std::string& error) {
  std::vector<SimClient*> out;
  for (const std::string& name : names) {
    try {
      clients_.push_back(std::make_unique<Client>(world_.addClient(name)));
    } catch (const std::exception& e) {
      error = e.what();
      return {};
    }
    out.push_back(clients_.back().get());
  }
  // The profiles load.
  world_.advance(2000);
  return out;
}

Json MemoryWorld::read(const std::string& path) {
  const Snapshot s = world_.database.peek(path);
  return s.exists() ? s.toJson() : Json(nullptr);
}

void MemoryWorld::setCoins(SimClient& c, int coins) { world_.database.write("users/" + c.name() + "/mnt", coins); }

}  // namespace tarvola::sim
