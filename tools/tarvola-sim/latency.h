#pragma once
// Write-to-delivery latency at a table: from the moment a value of the room record first shows at
// one member (the writer's own view of its write, which the database shows it at once) to the
// moment each other member's subscription delivers the same value. Values are compared without the
// private hands (each member sees its own). A value that merges two members' writes is first seen
// by whoever the service tells first, so it counts from there. A member's first delivery of a
// subscription is the record as it stood, not a write, and is not counted.
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tarvola::sim {

class LatencyMeter {
 public:
  // member saw value (text of the record without the private hands) at the table.
  void seen(int table, int member, const std::string& value);
  size_t samples() const { return samplesUs_.size(); }
  // The p-th quantile (0..1) in ms; -1 without samples.
  double quantileMs(double p) const;

 private:
  struct Sighting {
    int64_t firstUs;
    std::vector<int> members;
  };
  static int64_t nowUs();
  std::map<int, std::map<std::string, Sighting>> tables_;
  mutable std::vector<int64_t> samplesUs_;
};

}  // namespace tarvola::sim
