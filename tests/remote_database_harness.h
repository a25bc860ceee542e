#pragma once
// The contract suite's harness for the remote client: every client is a RemoteDatabase with its
// own loop (all on one manual clock, so no app timer ever fires), connected to one service through
// a TcpProxy of its own, which drop() and restore() cut and reconnect. Network events are pumped
// in real time with bounded deadlines.
//
// settle(): waits until every connected client has had every request answered, then sends each a
// ping and waits for the answers. The service answers a connection's requests in order and sends
// an update's events to all connections before it handles later requests, so when the pings come
// back with nothing else arriving, everything in flight has arrived.
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/event_loop.h"
#include "platform/remote_database.h"
#include "tests/database_contract.h"
#include "tests/remote_service_process.h"
#include "tests/remote_tcp_proxy.h"

namespace tarvola {

class RemoteDatabaseHarness : public DatabaseHarness {
 public:
  static constexpr std::chrono::milliseconds kDeadline{15000};

  explicit RemoteDatabaseHarness(std::unique_ptr<RemoteService> service)
      : service_(std::move(service)), dir_(makeTempDir("tarvola-client-test")) {}
  ~RemoteDatabaseHarness() override {
    clients_.clear();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  RemoteService& service() { return *service_; }

  RemoteDatabase& remote(int i) {
    while (static_cast<int>(clients_.size()) <= i) addClient();
    return *clients_[i]->db;
  }
  Database& client(int i) override { return remote(i); }
  EventLoop& loop(int i) override {
    remote(i);
    return clients_[i]->loop;
  }

  // A new client, connected and signed in (the service's default access rules want a device).
  void addClient() {
    const int n = static_cast<int>(clients_.size());
    auto c = std::make_unique<Client>(clock_, service_->port());
    RemoteDatabaseOptions options;
    options.url = "ws://127.0.0.1:" + std::to_string(c->proxy.port()) + "/";
    options.credentialFile = dir_ + "/device" + std::to_string(n) + ".cred";
    options.backoffMinMs = 10;
    options.backoffMaxMs = 100;
    c->db = std::make_unique<RemoteDatabase>(c->loop, options);
    clients_.push_back(std::move(c));
    bool signedIn = false;
    clients_.back()->db->signInAnonymously([&signedIn](bool ok) { signedIn = ok; });
    if (!pumpUntil([&] { return signedIn && clients_.back()->db->isConnected(); })) {
      ADD_FAILURE() << "client " << n << " did not connect and sign in";
    }
  }

  void settle() override {
    for (int round = 0; round < 1000; ++round) {
      if (!pumpUntil([&] { return quiet(); })) {
        ADD_FAILURE() << "requests still unanswered";
        return;
      }
      int sent = 0;
      const uint64_t framesBefore = frames();
      auto answered = std::make_shared<int>(0);
      for (auto& c : clients_) {
        if (c->dropped) continue;
        ++sent;
        c->db->ping([answered](bool) { ++*answered; });
      }
      if (!pumpUntil([&] { return *answered == sent; })) {
        ADD_FAILURE() << "pings unanswered";
        return;
      }
      for (auto& c : clients_) c->loop.runReady();
      if (frames() - framesBefore == static_cast<uint64_t>(sent) && quiet()) return;  // only the pings' answers
    }
    ADD_FAILURE() << "the clients never settled";
  }

  void drop(int i) override {
    remote(i);
    clients_[i]->dropped = true;
    clients_[i]->proxy.drop();
    if (!pumpUntil([&] { return !clients_[i]->db->isConnected() && service_->connections() == liveCount(); })) {
      ADD_FAILURE() << "the drop of client " << i << " went unnoticed";
    }
  }
  void restore(int i) override {
    remote(i);
    clients_[i]->dropped = false;
    clients_[i]->proxy.restore();
  }

  // Pumps every loop until pred holds or the deadline passes; adds the tasks run to *ran.
  bool pumpUntil(const std::function<bool()>& pred, int* ran = nullptr,
                 std::chrono::milliseconds timeout = kDeadline) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
      int n = 0;
      for (auto& c : clients_) n += c->loop.runReady();
      if (ran) *ran += n;
      if (pred()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (n == 0 && !clients_.empty()) clients_.front()->loop.waitForWork(std::chrono::milliseconds(1));
    }
  }

 private:
  struct Client {
    Client(ManualClock& clock, uint16_t servicePort) : loop(clock), proxy(servicePort) {}
    EventLoop loop;
    TcpProxy proxy;
    std::unique_ptr<RemoteDatabase> db;  // destroyed first
    bool dropped = false;
  };

  // Every client that should be connected is, with nothing unanswered.
  bool quiet() const {
    for (auto& c : clients_) {
      if (c->dropped) continue;
      if (!c->db->isConnected() || c->db->outstandingRequests() != 0) return false;
    }
    return true;
  }
  uint64_t frames() const {
    uint64_t n = 0;
    for (auto& c : clients_) n += c->db->framesReceived();
    return n;
  }
  size_t liveCount() const {
    size_t n = 0;
    for (auto& c : clients_) n += c->dropped ? 0 : 1;
    return n;
  }

  ManualClock clock_;
  std::unique_ptr<RemoteService> service_;
  std::string dir_;
  std::vector<std::unique_ptr<Client>> clients_;
};

}  // namespace tarvola
