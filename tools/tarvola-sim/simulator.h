#pragma once
// The table simulator: T tables of P players, every App headless on one in-memory database (under
// tarvola-db's built-in access rules) and one manual clock, each seat played by a bot through its
// App's real controls with no thinking time. Each table plays H hands through the room's flow (back
// in the room, the guests ready, the host starts again), and after every hand the simulator checks
// what must hold at every table; the first breach stops the run.
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tools/tarvola-sim/faults.h"

namespace tarvola::sim {

struct SimOptions {
  int tables = 1;
  int players = 4;
  // 1: the monte, 2: the companion (where the player count leaves the choice).
  int mode = 1;
  int hands = 1;
  uint32_t seed = 1;
  // One JSON line per room-record change as a member sees it ("" none).
  std::string logPath;
  // Virtual time a table may go without a record change before it counts as stuck.
  int64_t stuckMs = 120000;
  // What goes wrong during the run (--faults).
  FaultPlan faults;
};

struct SimReport {
  int hands = 0;         // hands settled, over every table
  int games = 0;         // tables that played all their hands
  int64_t virtualMs = 0; // the clock's time the run took
  std::vector<std::string> errors;  // the breach (table, what, the log lines that show it)
  bool ok() const { return errors.empty(); }
};

// Parses the command line; false (with the reason in error) on a bad one.
bool parseArgs(const std::vector<std::string>& args, SimOptions& options, std::string& error);

// Runs the tables to the end or to the first breach.
SimReport simulate(const SimOptions& options);

}  // namespace tarvola::sim
