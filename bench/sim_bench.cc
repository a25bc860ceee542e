// The table simulator in-process (every App headless on one in-memory database and one manual
// clock, bots with no thinking time, every hand checked): hands per second of wall time, and the
// wall and clock time a hand takes, at the player counts and modes a table can have. Each run
// seats 4 tables and plays 5 hands each. Prints one row per run and the machine's load, which
// the figures depend on.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/tarvola-sim/simulator.h"

int main() {
  using tarvola::sim::SimOptions;
  struct Run {
    int players, mode;
  };
  const Run runs[] = {{3, 1}, {4, 1}, {5, 1}, {5, 2}, {6, 2}, {7, 1}, {8, 2}};
  std::printf("%-8s %-5s %7s %10s %10s %12s\n", "players", "mode", "hands", "hands/s", "ms/hand", "clock s/hand");
  int totalHands = 0;
  double totalSeconds = 0;
  for (const Run& r : runs) {
    SimOptions o;
    o.tables = 4;
    o.players = r.players;
    o.mode = r.mode;
    o.hands = 5;
    o.seed = 42;
    const auto start = std::chrono::steady_clock::now();
    const tarvola::sim::SimReport report = tarvola::sim::simulate(o);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (const auto& e : report.errors) std::fprintf(stderr, "BREACH %s\n", e.c_str());
    if (!report.ok() || report.hands == 0) return 1;
    totalHands += report.hands;
    totalSeconds += s;
    std::printf("%-8d %-5d %7d %10.2f %10.1f %12.1f\n", r.players, r.mode, report.hands, report.hands / s,
                1000.0 * s / report.hands, report.virtualMs / 1000.0 / report.hands);
  }
  std::printf("all      %5s %7d %10.2f %10.1f\n", "", totalHands, totalHands / totalSeconds,
              1000.0 * totalSeconds / totalHands);
  std::ifstream load("/proc/loadavg");
  std::string l1, l5, l15;
  if (load >> l1 >> l5 >> l15) std::printf("load average %s %s %s\n", l1.c_str(), l5.c_str(), l15.c_str());
  return 0;
}
