#pragma once
// The in-memory database on one manual clock: the harness of the contract suite, and the fixture
// of the memory-only tests (delivery delays).
#include <memory>
#include <vector>

#include "platform/clock.h"
#include "platform/event_loop.h"
#include "platform/memory_database.h"
#include "tests/database_contract.h"

namespace tarvola {

class MemoryDatabaseHarness : public DatabaseHarness {
 public:
  MemoryConnection& connection(int i) {
    while (static_cast<int>(clients_.size()) <= i) {
      auto c = std::make_unique<Client>(clock_);
      c->db = database_.connect(c->loop);
      clients_.push_back(std::move(c));
    }
    return *clients_[i]->db;
  }
  Database& client(int i) override { return connection(i); }
  EventLoop& loop(int i) override {
    connection(i);
    return clients_[i]->loop;
  }
  // Runs every loop until all are idle, moving the clock to each next due time (delivery delays).
  void settle() override {
    for (int guard = 0; guard < 100000; ++guard) {
      int ran = 0;
      for (auto& c : clients_) ran += c->loop.runReady();
      if (ran) continue;
      std::optional<int64_t> next;
      for (auto& c : clients_) {
        auto due = c->loop.nextDueMs();
        if (due && (!next || *due < *next)) next = due;
      }
      if (!next) return;
      advance(*next - clock_.uptimeMs());
    }
    ADD_FAILURE() << "the loops never settled";
  }
  // Moves the clock, running every loop's due work in time order.
  void advance(int64_t ms) {
    std::vector<EventLoop*> loops;
    for (auto& c : clients_) loops.push_back(&c->loop);
    advanceLoops(clock_, loops, ms);
  }
  void drop(int i) override { connection(i).dropConnection(); }
  void restore(int i) override { connection(i).restoreConnection(); }

  MemoryDatabase& database() { return database_; }
  ManualClock& clock() { return clock_; }

 private:
  struct Client {
    explicit Client(ManualClock& clock) : loop(clock) {}
    EventLoop loop;
    std::unique_ptr<MemoryConnection> db;
  };
  ManualClock clock_;
  MemoryDatabase database_;
  std::vector<std::unique_ptr<Client>> clients_;  // destroyed before the database
};

}  // namespace tarvola
