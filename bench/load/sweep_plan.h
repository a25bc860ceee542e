#pragma once
// The decisions of the load sweep, apart from any socket: whether a step held (its verdict), which
// rate to try next (the ladder), and the lists its command line takes.
#include <optional>
#include <string>
#include <vector>

#include "bench/load/load_step.h"

namespace tarvola::load {

// What a step must meet to count as held.
struct StepLimits {
  double p99Ms = 10;
  double deliveredShare = 0.99;  // events delivered, of those the acknowledged updates should cause
  double sentShare = 0.95;       // updates the clients sent, of the rate asked for (else the clients lag)
};

enum class Verdict {
  kHeld,
  kClientsBehind,  // the load tool could not send at the rate: its figures say nothing of the server
  kErrors,         // error frames or dropped connections
  kUnacknowledged, // updates still unanswered after the wait
  kUndelivered,    // fewer events than the acknowledged updates should have caused
  kSlow,           // p99 over the limit
};

// The first limit the step misses, in the order of the enum.
Verdict judge(const StepFigures& step, const StepLimits& limits);
const char* verdictText(Verdict verdict);

// The rates of one configuration's steps: doubling from `start` while the steps hold, halving
// (at most four times) when the first one does not, then `refineSteps` steps between the last rate
// that held and the first that did not (their geometric mean, to two significant digits). A step
// that does not hold is tried `retries` more times at the same rate before it counts as failed: on
// a machine shared with other work one late burst can miss a p99 limit the server meets. Never
// more than `maxSteps` steps, never above `maxRate`.
class RateLadder {
 public:
  RateLadder(double start, double maxRate, int refineSteps, int maxSteps, int retries = 0);

  // The rate to try now; nothing once the ladder is done.
  std::optional<double> next() const { return next_; }
  // The outcome of the step at next().
  void record(bool held);

  std::optional<double> lastHeld() const { return lastHeld_; }
  std::optional<double> firstFailed() const { return firstFailed_; }

 private:
  enum class Phase { kUp, kDown, kRefine };
  void refineOrStop();

  double maxRate_;
  int refineLeft_;
  int stepsLeft_;
  int halvingsLeft_ = 4;
  int retries_;
  int retriesLeft_;  // at the current rate
  Phase phase_ = Phase::kUp;
  std::optional<double> next_;
  std::optional<double> lastHeld_, firstFailed_;
};

// "1,2,4,8" → {1, 2, 4, 8}: positive integers, each at most `max`; nothing (and *error) otherwise.
std::optional<std::vector<int>> parseCountList(const std::string& text, int max, std::string* error);
// "0-3,8,10-11" → {0, 1, 2, 3, 8, 10, 11}, the CPU-list form of taskset -c; CPUs below 1024.
std::optional<std::vector<int>> parseCpuList(const std::string& text, std::string* error);

}  // namespace tarvola::load
