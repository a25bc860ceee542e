#pragma once
// What goes wrong during a simulated run: the faults a phone meets (a connection dropped and restored,
// a client gone for good, a slow link) and the service's own crash. `--faults` gives them as a
// comma-separated list of `kind=value`:
//
//   drop=N     N times per table, a random member's connection drops for a few seconds of the clock
//              and comes back
//   kill=N     N members over the run are gone for good; their table goes on as the rules for an
//              absent player say (the turn ring runs out, the table abandons, the absent one pays)
//   slow=MS    one member per table receives every delivery MS ms late
//   restart=N  the service is killed with -9 and restarted N times (only where the simulator runs
//              the service itself)
//
// Each kind at most once; a value of 0 is the same as leaving the kind out; "" is no fault at all.
#include <string>
#include <string_view>

namespace tarvola::sim {

struct FaultPlan {
  int dropsPerTable = 0;  // drop=N
  int kills = 0;          // kill=N, over the whole run
  int slowMs = 0;         // slow=MS, for one member of every table
  int restarts = 0;       // restart=N, of the service

  bool any() const { return dropsPerTable > 0 || kills > 0 || slowMs > 0 || restarts > 0; }
  bool operator==(const FaultPlan&) const = default;
};

// Parses a fault list ("drop=2,slow=150") into plan; false with the reason in error (plan untouched) on a bad one.
bool parseFaults(std::string_view list, FaultPlan& plan, std::string& error);

// The plan written back in the syntax parseFaults reads, kinds in a fixed order ("" for no fault).
std::string formatFaults(const FaultPlan& plan);

}  // namespace tarvola::sim
