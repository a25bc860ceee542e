#pragma once
// The connection check that runs for the whole run of the app: the presence heartbeat every
// 15000 ms, the bandwidth test (4000 ms after start, then 20000 ms after each completed test and
// 10000 ms after a failed download), and the network indicator `noConnesso`.
#include <memory>
#include <string>
#include <vector>

#include "account/account_host.h"
#include "account/http_client.h"

namespace tarvola::account {

class ConnectionCheck {
 public:
  static constexpr int64_t kHeartbeatMs = 15000;
  static constexpr int64_t kPrimoTestMs = 4000;
  static constexpr int64_t kProssimoTestMs = 20000;
  static constexpr int64_t kDopoErroreMs = 10000;

  // testFiles: the addresses of the bandwidth test files (eleven by default); empty disables the
  // test.
  ConnectionCheck(AccountHost& host, HttpClient& http, std::vector<std::string> testFiles);
  ~ConnectionCheck();

  // Starts the heartbeat, the first bandwidth test and the network-state subscription. Once.
  void start();
  void stop();

  void heartbeat();                       // one tick
  void testBanda();                       // one bandwidth test
  void networkChangeHandler(bool reachable);

  // The last speed measured (KB/s), for the tests and the table's lamp.
  double ultimaVelocita() const { return ultimaVelocita_; }

 private:
  void fineDownload(int64_t startedMs, bool ok, size_t bytes);
  void prossimoTest(int64_t ms);
  bool loggato() const;

  AccountHost& host_;
  HttpClient& http_;
  std::vector<std::string> files_;
  TimerHandle heartbeat_;
  TimerHandle test_;
  bool started_ = false;
  double ultimaVelocita_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarvola::account
