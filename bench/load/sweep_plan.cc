#include "bench/load/sweep_plan.h"

#include <charconv>
#include <cmath>
#include <set>
#include <sstream>

namespace tarvola::load {

Verdict judge(const StepFigures& step, const StepLimits& limits) {
  const double asked = step.askedRate * step.writingSeconds;
  if (step.askedRate > 0 && double(step.updatesSent) < limits.sentShare * asked) return Verdict::kClientsBehind;
  if (step.errors > 0) return Verdict::kErrors;
  if (!step.allAcked()) return Verdict::kUnacknowledged;
  if (double(step.eventsDelivered) < limits.deliveredShare * double(step.eventsExpected)) return Verdict::kUndelivered;
  if (step.p99Ms > limits.p99Ms) return Verdict::kSlow;
  return Verdict::kHeld;
}

const char* verdictText(Verdict verdict) {
  switch (verdict) {
    case Verdict::kHeld: return "held";
    case Verdict::kClientsBehind: return "clients-behind";
    case Verdict::kErrors: return "errors";
    case Verdict::kUnacknowledged: return "unacked";
    case Verdict::kUndelivered: return "undelivered";
    case Verdict::kSlow: return "p99-over";
  }
  return "?";
}

namespace {

double twoSignificantDigits(double x) {
  if (x <= 0) return x;
  const double unit = std::pow(10.0, std::floor(std::log10(x)) - 1);
  return std::round(x / unit) * unit;
}

}  // namespace

RateLadder::RateLadder(double start, double maxRate, int refineSteps, int maxSteps, int retries)
    : maxRate_(maxRate), refineLeft_(refineSteps), stepsLeft_(maxSteps), retries_(retries), retriesLeft_(retries) {
  if (start > 0 && start <= maxRate && maxSteps > 0) next_ = start;
}

void RateLadder::record(bool held) {
  if (!next_) return;
  const double rate = *next_;
  if (--stepsLeft_ <= 0) next_.reset();
  if (!held && retriesLeft_ > 0 && next_) {
    --retriesLeft_;  // the same rate once more
    return;
  }
  retriesLeft_ = retries_;
  if (held) {
    lastHeld_ = rate;
  } else {
    firstFailed_ = rate;
  }
  if (!next_) return;
  next_.reset();
  switch (phase_) {
    case Phase::kUp:
      if (held) {
        if (rate * 2 <= maxRate_) next_ = rate * 2;
      } else if (lastHeld_) {
        refineOrStop();
      } else {
        phase_ = Phase::kDown;
        if (halvingsLeft_-- > 0) next_ = rate / 2;
      }
      return;
    case Phase::kDown:
      if (held) return refineOrStop();
      if (halvingsLeft_-- > 0) next_ = rate / 2;
      return;
    case Phase::kRefine:
      return refineOrStop();
  }
}

void RateLadder::refineOrStop() {
  phase_ = Phase::kRefine;
  if (refineLeft_-- <= 0 || !lastHeld_ || !firstFailed_) return;
  const double middle = twoSignificantDigits(std::sqrt(*lastHeld_ * *firstFailed_));
  if (middle > *lastHeld_ && middle < *firstFailed_) next_ = middle;
}

namespace {

bool parseInt(const std::string& text, int* value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, *value);
  return ec == std::errc() && ptr == end;
}

std::vector<std::string> commaItems(const std::string& text) {
  std::vector<std::string> items;
  std::istringstream in(text);
  for (std::string item; std::getline(in, item, ',');) items.push_back(item);
  if (!text.empty() && text.back() == ',') items.emplace_back();
  return items;
}

}  // namespace

std::optional<std::vector<int>> parseCountList(const std::string& text, int max, std::string* error) {
  std::vector<int> counts;
  for (const std::string& item : commaItems(text)) {
    int n = 0;
    if (!parseInt(item, &n) || n < 1 || n > max) {
      *error = "'" + item + "' is not a whole number from 1 to " + std::to_string(max);
      return std::nullopt;
    }
    counts.push_back(n);
  }
  if (counts.empty()) {
    *error = "the list is empty";
    return std::nullopt;
  }
  return counts;
}

std::optional<std::vector<int>> parseCpuList(const std::string& text, std::string* error) {
  std::set<int> cpus;
  for (const std::string& item : commaItems(text)) {
    const size_t dash = item.find('-');
    int first = 0, last = 0;
    const bool ok = dash == std::string::npos
                        ? parseInt(item, &first) && (last = first, true)
                        : parseInt(item.substr(0, dash), &first) && parseInt(item.substr(dash + 1), &last);
    if (!ok || first < 0 || last < first || last >= 1024) {
      *error = "'" + item + "' is not a CPU number or a range FIRST-LAST of CPUs 0 to 1023";
      return std::nullopt;
    }
    for (int cpu = first; cpu <= last; ++cpu) cpus.insert(cpu);
  }
  if (cpus.empty()) {
    *error = "the list is empty";
    return std::nullopt;
  }
  return std::vector<int>(cpus.begin(), cpus.end());
}

}  // namespace tarvola::load
