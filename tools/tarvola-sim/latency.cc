#include "tools/tarvola-sim/latency.h"

#include <algorithm>

namespace tarvola::sim {

namespace {
// Sightings older than this are forgotten: a member that has not seen a value by then has moved
// past it (values a member skips, as updates merge, never arrive).
constexpr int64_t kMemoryUs = 60'000'000;
}  // namespace

int64_t LatencyMeter::nowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void LatencyMeter::seen(int table, int member, const std::string& value) {
  const int64_t now = nowUs();
  auto& sightings = tables_[table];
  auto it = sightings.find(value);
  if (it == sightings.end()) {
    std::erase_if(sightings, [now](const auto& s) { return now - s.second.firstUs > kMemoryUs; });
    sightings.emplace(value, Sighting{now, {member}});
    return;
  }
  Sighting& s = it->second;
  if (std::find(s.members.begin(), s.members.end(), member) != s.members.end()) {
    // The record came back to a value it held before: a new write.
    s = Sighting{now, {member}};
    return;
  }
  s.members.push_back(member);
  samplesUs_.push_back(now - s.firstUs);
}

double LatencyMeter::quantileMs(double p) const {
  if (samplesUs_.empty()) return -1;
  const size_t k = std::min(samplesUs_.size() - 1, static_cast<size_t>(p * static_cast<double>(samplesUs_.size() - 1)));
  std::nth_element(samplesUs_.begin(), samplesUs_.begin() + static_cast<std::ptrdiff_t>(k), samplesUs_.end());
  return static_cast<double>(samplesUs_[k]) / 1000.0;
}

}  // namespace tarvola::sim
