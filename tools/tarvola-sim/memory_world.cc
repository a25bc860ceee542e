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

  testing::TestClient& test() { return c_; }
  TimerHandle reconnect;  // a dropped connection's way back

 private:
  testing::TestClient& c_;
};

MemoryWorld::Client* MemoryWorld::client(SimClient& c, std::string& error) {
  for (auto& x : clients_) {
    if (x.get() == &c) return x.get();
  }
  error = c.name() + " is not a client of this world";
  return nullptr;
}

bool MemoryWorld::watch(const std::string& path, std::function<void(const Json&)> handler, std::string&) {
  world_.watch(path, std::move(handler));
  return true;
}

bool MemoryWorld::dropConnection(SimClient& c, std::string& error) {
  Client* x = client(c, error);
  if (!x) return false;
  MemoryConnection& db = *x->test().db;
  if (!db.isConnected()) return true;
  db.dropConnection();
  x->reconnect = x->test().loop.after(kReconnectMs, [&db] { db.restoreConnection(); });
  return true;
}

bool MemoryWorld::kill(SimClient& c, std::string& error) {
  Client* x = client(c, error);
  if (!x) return false;
  testing::TestClient& test = x->test();
  x->reconnect.cancel();
  std::erase_if(clients_, [x](const std::unique_ptr<Client>& y) { return y.get() == x; });
  world_.remove(test);
  return true;
}

bool MemoryWorld::setSlow(SimClient& c, int64_t ms, std::string& error) {
  Client* x = client(c, error);
  if (!x) return false;
  x->test().db->setDeliveryDelayMs(ms);
  return true;
}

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
