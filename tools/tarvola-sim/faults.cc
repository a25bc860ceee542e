#include "tools/tarvola-sim/faults.h"

#include <charconv>

namespace tarvola::sim {

namespace {

struct Kind {
  std::string_view name;
  int FaultPlan::*field;
  int max;
};

// The limits keep a typo from scheduling a run that never ends; they are far above any useful value.
constexpr Kind kKinds[] = {
    {"drop", &FaultPlan::dropsPerTable, 1000},
    {"kill", &FaultPlan::kills, 100000},
    {"slow", &FaultPlan::slowMs, 60000},
    {"restart", &FaultPlan::restarts, 1000},
};

}  // namespace

bool parseFaults(std::string_view list, FaultPlan& plan, std::string& error) {
  FaultPlan parsed;
  bool seen[std::size(kKinds)] = {};
  size_t start = 0;
  while (start <= list.size() && !list.empty()) {
    const size_t comma = list.find(',', start);
    const std::string_view item = list.substr(start, comma == std::string_view::npos ? list.npos : comma - start);
    start = comma == std::string_view::npos ? list.size() + 1 : comma + 1;
    const size_t eq = item.find('=');
    if (eq == std::string_view::npos) {
      error = "fault \"" + std::string(item) + "\" is not kind=value (drop, kill, slow, restart)";
      return false;
    }
    const std::string_view name = item.substr(0, eq);
    const std::string_view value = item.substr(eq + 1);
    size_t k = 0;
    while (k < std::size(kKinds) && kKinds[k].name != name) ++k;
    if (k == std::size(kKinds)) {
      error = "unknown fault \"" + std::string(name) + "\" (drop, kill, slow, restart)";
      return false;
    }
    if (seen[k]) {
      error = "fault " + std::string(name) + " given twice";
      return false;
    }
    seen[k] = true;
    int n = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (value.empty() || ec != std::errc() || end != value.data() + value.size() || n < 0 || n > kKinds[k].max) {
      error = "fault " + std::string(name) + " wants a whole number from 0 to " + std::to_string(kKinds[k].max) +
              ", not \"" + std::string(value) + "\"";
      return false;
    }
    parsed.*kKinds[k].field = n;
  }
  plan = parsed;
  return true;
}

std::string formatFaults(const FaultPlan& plan) {
  std::string out;
  for (const Kind& k : kKinds) {
    if (plan.*k.field == 0) continue;
    if (!out.empty()) out += ',';
    out += std::string(k.name) + "=" + std::to_string(plan.*k.field);
  }
  return out;
}

}  // namespace tarvola::sim
