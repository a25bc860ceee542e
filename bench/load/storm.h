#pragma once
// The connection storm: every client of a load connects, signs in, listens and writes for a
// while, then all of them close at once; a few times over, the later cycles signing in again with
// the devices' credentials, as clients coming back after a drop. The measured server's resident
// memory is read before the first cycle, at its peak while the clients are connected, and once the
// service reports no connection left and has been idle for a moment: what a storm leaves behind.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/load/load_clients.h"

namespace tarvola::load {

struct StormOptions {
  LoadOptions load;
  int cycles = 3;
  double writeSeconds = 2;   // writing while all are connected
  double settleSeconds = 3;  // idle after the last connection is gone, before the reading
};

struct StormCycle {
  int clients = 0;  // connected, signed in and listening
  uint64_t peakBytes = 0;
  uint64_t afterCloseBytes = 0;
  double drainSeconds = 0;  // from the clients' close to the service reporting no connection
};

struct StormFigures {
  uint64_t baselineBytes = 0;
  std::vector<StormCycle> cycles;
};

// Needs a tarvola-db (its /health route counts the connections) at options.load.port, process pid.
std::optional<StormFigures> runStorm(StormOptions options, pid_t pid, std::string* error);
void printStorm(const StormOptions& options, const StormFigures& figures);

}  // namespace tarvola::load
