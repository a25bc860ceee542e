#include "tools/tarvola-sim/fault_schedule.h"

#include <algorithm>
#include <numeric>
#include <random>

namespace tarvola::sim {

namespace {

int tra(std::mt19937& e, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(e); }

}  // namespace

std::optional<FaultSchedule> scheduleFaults(const FaultPlan& plan, int tables, int players, int hands, uint32_t seed,
                                            std::string& error) {
  if (plan.kills > tables) {
    error = "kill=" + std::to_string(plan.kills) + " needs as many tables (a kill ends its table), not " +
            std::to_string(tables);
    return std::nullopt;
  }
  // Its own stream, apart from the bots' seeds, so a fault plan does not change how they play.
  std::mt19937 e(seed ^ 0x9e3779b9u);
  FaultSchedule s;
  s.slowSeat.assign(static_cast<size_t>(tables), -1);
  // The cards of the first two tricks: late enough to meet the play, early enough to meet it in
  // every hand (the smallest hand is five cards each).
  const int carteDrop = 2 * players;
  for (int t = 0; t < tables; ++t) {
    for (int i = 0; i < plan.dropsPerTable; ++i) {
      s.events.push_back({FaultEvent::Kind::Drop, t, tra(e, 0, players - 1), tra(e, 0, hands - 1),
                          tra(e, 0, carteDrop - 1)});
    }
    if (plan.slowMs > 0) s.slowSeat[static_cast<size_t>(t)] = tra(e, 0, players - 1);
  }
  std::vector<int> tavoli(static_cast<size_t>(tables));
  std::iota(tavoli.begin(), tavoli.end(), 0);
  std::shuffle(tavoli.begin(), tavoli.end(), e);
  for (int k = 0; k < plan.kills; ++k) {
    s.events.push_back({FaultEvent::Kind::Kill, tavoli[static_cast<size_t>(k)], tra(e, 1, players - 1),
                        tra(e, 0, hands - 1), tra(e, 0, players - 1)});
  }
  const int intatto = plan.kills < tables ? tavoli[static_cast<size_t>(plan.kills)] : tavoli[0];
  for (int k = 0; k < plan.restarts; ++k) {
    s.events.push_back({FaultEvent::Kind::Restart, intatto, 0, tra(e, 0, hands - 1), tra(e, 0, carteDrop - 1)});
  }
  return s;
}

std::vector<FaultEvent> FaultSchedule::due(int table, int hand, int cards) {
  given_.resize(events.size(), false);
  std::vector<FaultEvent> out;
  for (size_t i = 0; i < events.size(); ++i) {
    const FaultEvent& f = events[i];
    if (given_[i] || f.table != table || f.hand != hand || f.afterCards > cards) continue;
    given_[i] = true;
    out.push_back(f);
  }
  return out;
}

}  // namespace tarvola::sim
