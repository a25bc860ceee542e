#pragma once
// The database contract suite: the guarantees of platform/database.h, written once and run against
// every implementation through a harness.
//
// To run it against an implementation, write a DatabaseHarness and instantiate the suite:
//
//   INSTANTIATE_TEST_SUITE_P(Memory, DatabaseContractTest,
//                            ::testing::Values(DatabaseHarnessFactory{"Memory", makeMemoryHarness}),
//                            databaseHarnessName);
//
// and add tests/database_contract.cc to the test's sources (or link the object library
// tarvola_database_contract). The suite touches the network only through the harness: settle()
// lets everything in flight arrive (a manual-clock harness advances its loops, a real-service
// harness pumps them in real time), so the same tests hold for both.
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "platform/database.h"
#include "platform/event_loop.h"

namespace tarvola {

class DatabaseHarness {
 public:
  virtual ~DatabaseHarness() = default;
  // Client connection i (0-based; the suite uses at most 4), created on first use against one
  // shared, initially empty tree. Each has its own EventLoop.
  virtual Database& client(int i) = 0;
  virtual EventLoop& loop(int i) = 0;
  // Runs every client's loop until everything in flight has arrived and been handled. Must not
  // run timers that the clients themselves scheduled later than "now" beyond what delivery needs.
  virtual void settle() = 0;
  // Loses / restores client i's connection (dropConnection / restoreConnection of the memory
  // implementation; a real harness cuts the socket or stops forwarding).
  virtual void drop(int i) = 0;
  virtual void restore(int i) = 0;
};

struct DatabaseHarnessFactory {
  std::string name;
  std::function<std::unique_ptr<DatabaseHarness>()> make;
};

// Test listings show the harness by name, not as bytes.
inline void PrintTo(const DatabaseHarnessFactory& factory, std::ostream* os) { *os << factory.name; }

inline std::string databaseHarnessName(const ::testing::TestParamInfo<DatabaseHarnessFactory>& info) {
  return info.param.name;
}

class DatabaseContractTest : public ::testing::TestWithParam<DatabaseHarnessFactory> {
 public:
  void settleForHelpers() { settle(); }

 protected:
  void SetUp() override { harness_ = GetParam().make(); }
  DatabaseHarness& h() { return *harness_; }
  Database& db(int i) { return harness_->client(i); }
  void settle() { harness_->settle(); }

 private:
  std::unique_ptr<DatabaseHarness> harness_;
};

}  // namespace tarvola
