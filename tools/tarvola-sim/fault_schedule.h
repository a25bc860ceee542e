#pragma once
// When and to whom the faults of a FaultPlan happen in a run, drawn once from the run's seed so
// that a run with faults replays exactly. A fault strikes during a hand's play, after a given
// number of cards of that hand, so it always meets a table in the middle of its game, on any
// world's clock:
//
//   drop  N per table, each at a random hand and card, to a random member (the host included);
//         the connection comes back a few seconds later
//   kill  at N different tables (the table ends with the abandon, so one kill per table), at a
//         random hand, during its first trick so the one killed still has a turn to miss; never
//         the host, whose App holds the room itself
//   slow     one random member per table, from the start to the end
//   restart  N times, the service's: each at a random hand and card of a table that no kill
//            ends early (where there is one), so that it happens however the kills fall
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/tarvola-sim/faults.h"

namespace tarvola::sim {

struct FaultEvent {
  enum class Kind { Drop, Kill, Restart };
  Kind kind = Kind::Drop;
  int table = 0;
  int seat = 0;        // 0 the host (a restart strikes no seat)
  int hand = 0;        // 0 the table's first
  int afterCards = 0;  // cards played in that hand before it strikes
  bool operator==(const FaultEvent&) const = default;
};

struct FaultSchedule {
  std::vector<FaultEvent> events;  // in the order they were drawn
  std::vector<int> slowSeat;       // per table, the member that receives late (-1 none)

  // The events of `table` that strike now, in its hand `hand` with `cards` cards of it played:
  // each event once, and never one of a hand the table has left behind.
  std::vector<FaultEvent> due(int table, int hand, int cards);

 private:
  std::vector<bool> given_;
};

// The plan's faults for tables of `players` players, `hands` hands each; nothing (with the reason
// in error) when the run cannot hold them (more kills than tables).
std::optional<FaultSchedule> scheduleFaults(const FaultPlan& plan, int tables, int players, int hands, uint32_t seed,
                                            std::string& error);

}  // namespace tarvola::sim
