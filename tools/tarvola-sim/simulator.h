#pragma once
// The table simulator: T tables of P players, every App headless in this process, each seat played
// by a bot through its App's real controls with no thinking time. The Apps share one in-memory
// database (under tarvola-db's built-in access rules) on one manual clock, or, with a server, reach
// a real tarvola-db over their own connections on real time (sim_world.h). Each table plays H hands through the room's flow (back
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
  // "": every App on one in-memory database; "start": a tarvola-db of the simulator's own
  // (serviceProgram, on a free port with a temporary data folder); ws://HOST:PORT: that service.
  std::string server;
  std::string serviceProgram;
};

struct SimReport {
  int hands = 0;         // hands settled, over every table
  int games = 0;         // tables that played all their hands
  int abandoned = 0;     // tables that ended early with the abandon a member killed for good caused
  int64_t virtualMs = 0; // the clock's time the run took
  std::vector<std::string> errors;  // the breach (table, what, the log lines that show it)
  bool ok() const { return errors.empty(); }
  // On real connections: write-to-delivery latency at the tables (latency.h), -1 without samples.
  double latencyP50Ms = -1, latencyP99Ms = -1;
  size_t latencySamples = 0;
  // The service's resident memory at the end and its CPU over the play (% of one core), when it is
  // the simulator's own; 0 and -1 otherwise.
  uint64_t serviceRssBytes = 0;
  double serviceCpuPercent = -1;
  // Every error the clients' databases reported (refused writes, lost reads...), with its count.
  std::vector<std::string> problems;
  // The faults made: connections dropped, clients killed, service restarts.
  int drops = 0, kills = 0, restarts = 0;
};

// Parses the command line; false (with the reason in error) on a bad one.
bool parseArgs(const std::vector<std::string>& args, SimOptions& options, std::string& error);

// Runs the tables to the end or to the first breach.
SimReport simulate(const SimOptions& options);

}  // namespace tarvola::sim
