// tarvola-sim [--server start|ws://HOST:PORT] [--service-program PATH] --tables T --players 3..8
//             --mode 1|2 --hands H [--seed S] [--faults LIST] [--log FILE]
// Plays the tables and prints the pace (hands/s, games/s of wall time), on real connections the
// write-to-delivery latency and the service's memory and CPU, every error the clients' databases
// reported and every breach; exits 1 on a breach, 2 on a bad command line.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tools/tarvola-sim/simulator.h"

namespace {

const char* const kUsage =
    "usage: tarvola-sim [--server start|ws://HOST:PORT] [--service-program PATH] --tables T --players 3..8\n"
    "                   --mode 1|2 --hands H [--seed S] [--faults LIST] [--log FILE]\n";

// The machine's load average over the last minute: other work shares the cores with the figures.
std::string loadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string oneMinute;
  in >> oneMinute;
  return oneMinute.empty() ? "unknown" : oneMinute;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  tarvola::sim::SimOptions options;
  options.serviceProgram = TARVOLA_DB_PROGRAM;
  std::string error;
  if (!tarvola::sim::parseArgs(args, options, error)) {
    std::fprintf(stderr, "%s\n%s", error.c_str(), kUsage);
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const tarvola::sim::SimReport report = tarvola::sim::simulate(options);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (const auto& p : report.problems) std::fprintf(stderr, "ERROR %s\n", p.c_str());
  for (const auto& e : report.errors) std::fprintf(stderr, "BREACH %s\n", e.c_str());
  std::printf("%d tables x %d players, mode %d: %d hands, %d games in %.2f s (%.1f %s s)\n", options.tables,
              options.players, options.mode, report.hands, report.games, seconds, report.virtualMs / 1000.0,
              options.server.empty() ? "virtual" : "real");
  std::printf("hands/s %.3f  games/s %.3f\n", seconds > 0 ? report.hands / seconds : 0.0,
              seconds > 0 ? report.games / seconds : 0.0);
  if (options.faults.any()) {
    std::printf("faults: %d drops, %d kills, %d restarts; %d tables ended by the abandon of a kill\n", report.drops,
                report.kills, report.restarts, report.abandoned);
  }
  if (!options.server.empty()) {
    std::printf("write->delivery p50 %.1f ms  p99 %.1f ms  (%zu deliveries)\n", report.latencyP50Ms,
                report.latencyP99Ms, report.latencySamples);
    if (report.serviceRssBytes > 0) {
      std::printf("service RSS %.1f MiB  CPU %.1f %% of one core\n", report.serviceRssBytes / 1048576.0,
                  report.serviceCpuPercent);
    }
    std::printf("errors %zu  load average %s\n", report.problems.size(), loadAverage().c_str());
  }
  return report.ok() ? 0 : 1;
}
