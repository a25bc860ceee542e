#pragma once
// The load sweep: for every count of clients and every number of loops, the service with that
// many event loops and the baseline with as many threads, each stepped up in rate until it no
// longer holds (see RateLadder), in one run. Each configuration gets a fresh server; its clients
// connect once and stay for all its steps. It prints one row per step (and writes them to a CSV
// file when asked), then per configuration the last step that held and the first that did not.
#include <optional>
#include <string>
#include <vector>

#include "bench/load/sweep_plan.h"

namespace tarvola::load {

struct SweepOptions {
  std::string serviceProgram;  // the tarvola-db to start; empty: the baseline alone
  bool withBaseline = true;
  // The service's loops (passed as --loops N, see startService), and the baseline's threads
  // beside each.
  std::vector<int> loops = {1};
  std::vector<int> clients = {800, 2000, 5000, 10000};  // rounded up to whole tables
  int playersPerTable = 8;
  int clientThreads = 4;
  double stepSeconds = 5;
  double startRate = 1000;
  double maxRate = 512000;
  int refineSteps = 1;
  int maxSteps = 16;  // per configuration
  int retries = 1;    // tries more of a step that did not hold, before it counts
  StepLimits limits;
  std::optional<std::vector<int>> serverCpus;
  std::string dataRoot;  // where the service's data folders go; empty: the temporary directory
  std::string csvFile;  // empty: none
};

// Returns the exit status: 0 when every configuration ran (whether it held or not).
int runSweep(const SweepOptions& options);

}  // namespace tarvola::load
