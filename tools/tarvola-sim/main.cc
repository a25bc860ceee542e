// tarvola-sim --tables T --players 3..8 --mode 1|2 --hands H [--seed S] [--faults SPEC] [--log FILE]
// Plays the tables in-process and prints the pace (hands/s, games/s of wall time) and every breach;
// exits 1 on a breach, 2 on a bad command line.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/tarvola-sim/simulator.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  tarvola::sim::SimOptions options;
  std::string error;
  if (!tarvola::sim::parseArgs(args, options, error)) {
    std::fprintf(stderr, "%s\nusage: tarvola-sim --tables T --players 3..8 --mode 1|2 --hands H [--seed S] [--faults SPEC] [--log FILE]\n",
                 error.c_str());
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const tarvola::sim::SimReport report = tarvola::sim::simulate(options);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (const auto& e : report.errors) std::fprintf(stderr, "BREACH %s\n", e.c_str());
  std::printf("%d tables x %d players, mode %d: %d hands, %d games in %.2f s (%.1f virtual s)\n", options.tables,
              options.players, options.mode, report.hands, report.games, seconds, report.virtualMs / 1000.0);
  std::printf("hands/s %.3f  games/s %.3f\n", seconds > 0 ? report.hands / seconds : 0.0,
              seconds > 0 ? report.games / seconds : 0.0);
  return report.ok() ? 0 : 1;
}
