#pragma once
// The world on real connections: every App headless in this process, each with its own WebSocket
// connection (RemoteDatabase) and HTTP to one tarvola-db, on real time: one thread runs every
// App's event loop as its work falls due. The service is one the simulator starts for itself
// (on a free port, with a temporary data folder, so that it can be killed and restarted) or one
// already running at ws://HOST:PORT. Every player registers on the service through its App's
// registration screen, as a person does.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/remote_database.h"
#include "tools/tarvola-sim/owned_service.h"
#include "tools/tarvola-sim/sim_world.h"
#include "tools/tarvola-sim/simulator.h"

namespace tarvola::sim {

class LiveWorld final : public SimWorld {
 public:
  // options.server: "start" (options.serviceProgram is started) or ws://HOST:PORT. nullptr (with
  // the reason in error) when the service cannot be started or the address is not one.
  static std::unique_ptr<LiveWorld> open(const SimOptions& options, std::string& error);
  ~LiveWorld() override;

  std::vector<SimClient*> addPlayers(const std::vector<std::string>& names, std::string& error) override;
  void advance(int64_t ms) override;
  int64_t nowMs() const override { return clock_.uptimeMs(); }
  Json read(const std::string& path) override;
  void setCoins(SimClient& c, int coins) override;
  bool quiet(const std::vector<SimClient*>& clients) override;
  bool realTime() const override { return true; }

  bool dropConnection(SimClient& c, std::string& error) override;
  bool kill(SimClient& c, std::string& error) override;
  bool setSlow(SimClient& c, int64_t ms, std::string& error) override;
  bool restartService(std::string& error) override;
  // Every value path takes at the service, in its order, as an operator's connection of the
  // world's own sees it (the private hands included). The credential: the simulator's own
  // service's, or TARVOLA_OPERATOR_KEY for a service at an address.
  bool watch(const std::string& path, std::function<void(const Json&)> handler, std::string& error) override;

  // The service's memory and CPU (when it runs here), and the clients' database errors, counted.
  void addFigures(SimReport& report) const;

 private:
  class Client;
  LiveWorld() = default;
  // Runs every App's due work until pred holds or limitMs of real time passed; returns pred().
  bool pumpUntil(const std::function<bool()>& pred, int64_t limitMs);
  Client* anyLiving();

  struct Watcher {
    explicit Watcher(Clock& clock) : loop(clock) {}
    EventLoop loop;
    std::unique_ptr<RemoteDatabase> db;
  };

  SystemClock clock_;
  std::unique_ptr<OwnedService> service_;
  std::unique_ptr<Watcher> watcher_;
  std::string host_;
  uint16_t port_ = 0;
  std::string folder_;  // the players' device credentials
  std::string prefix_;  // before every user name on a service that is not the simulator's own
  std::vector<std::unique_ptr<Client>> clients_;
  std::map<std::string, int> errors_;  // console line -> how many times
  int64_t playStartMs_ = 0;            // when the last players had registered
  double playStartCpu_ = -1;           // the service's CPU seconds then
};

}  // namespace tarvola::sim
