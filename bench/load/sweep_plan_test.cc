#include "bench/load/sweep_plan.h"

#include <algorithm>
#include <limits>

#include <gtest/gtest.h>

namespace tarvola::load {
namespace {

// A step of 1,000 updates/s for 5 s at 8 listeners per table, all answered, in time.
StepFigures heldStep() {
  StepFigures s;
  s.askedRate = 1000;
  s.writingSeconds = 5;
  s.windowSeconds = 5.2;
  s.updatesSent = s.updatesAcked = 5000;
  s.eventsExpected = s.eventsDelivered = 40000;
  s.p50Ms = 0.8;
  s.p99Ms = 4;
  return s;
}

TEST(SweepVerdict, FirstLimitMissed) {
  struct Case {
    const char* what;
    void (*change)(StepFigures&);
    Verdict expected;
  };
  const Case cases[] = {
      {"every limit met", [](StepFigures&) {}, Verdict::kHeld},
      {"p99 exactly at the limit", [](StepFigures& s) { s.p99Ms = 10; }, Verdict::kHeld},
      {"p99 over the limit", [](StepFigures& s) { s.p99Ms = 10.5; }, Verdict::kSlow},
      {"one update unanswered", [](StepFigures& s) { s.updatesAcked = 4999; }, Verdict::kUnacknowledged},
      {"2% of the events missing", [](StepFigures& s) { s.eventsDelivered = 39200; }, Verdict::kUndelivered},
      {"0.5% of the events missing", [](StepFigures& s) { s.eventsDelivered = 39800; }, Verdict::kHeld},
      {"an error frame", [](StepFigures& s) { s.errors = 1; }, Verdict::kErrors},
      {"clients sent 90% of the rate", [](StepFigures& s) { s.updatesSent = s.updatesAcked = 4500; },
       Verdict::kClientsBehind},
      // A lagging load tool says nothing of the server, so it is reported before anything else.
      {"clients behind and slow",
       [](StepFigures& s) {
         s.updatesSent = s.updatesAcked = 4000;
         s.p99Ms = 50;
       },
       Verdict::kClientsBehind},
      {"unanswered and slow",
       [](StepFigures& s) {
         s.updatesAcked = 4000;
         s.p99Ms = 50;
       },
       Verdict::kUnacknowledged},
      {"as fast as acks return: no rate to reach",
       [](StepFigures& s) {
         s.askedRate = 0;
         s.updatesSent = s.updatesAcked = 10;
         s.eventsExpected = s.eventsDelivered = 80;
       },
       Verdict::kHeld},
  };
  for (const Case& c : cases) {
    StepFigures s = heldStep();
    c.change(s);
    EXPECT_EQ(judge(s, StepLimits{}), c.expected) << c.what << ": " << verdictText(judge(s, StepLimits{}));
  }
}

TEST(SweepVerdict, DerivedFigures) {
  StepFigures s = heldStep();
  s.serverCpuSeconds = 0.6;
  s.bytesReceived = 4'400'000;
  EXPECT_DOUBLE_EQ(s.eventsPerSecond(), 8000);
  EXPECT_DOUBLE_EQ(s.serverUsPerEvent(), 15);
  EXPECT_DOUBLE_EQ(s.bytesPerEvent(), 110);
  s.serverCpuSeconds = -1;  // no server process to read
  EXPECT_LT(s.serverUsPerEvent(), 0);
  s.eventsDelivered = 0;
  EXPECT_EQ(s.bytesPerEvent(), 0);
}

TEST(SweepRateLadder, StepsAgainstAServerThatHoldsBelowItsSaturation) {
  const double never = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    double saturation;  // a step holds below this rate
    double start, maxRate;
    int refine, maxSteps;
    std::vector<double> tried;
    double lastHeld, firstFailed;  // 0: none
    int retries = 0;
    double flaky = 0;  // at this rate the first try fails whatever the saturation
  };
  const Case cases[] = {
      {"doubling, then one step between", 10000, 1000, 512000, 1, 12,
       {1000, 2000, 4000, 8000, 16000, 11000}, 8000, 11000},
      {"no refining", 10000, 1000, 512000, 0, 12, {1000, 2000, 4000, 8000, 16000}, 8000, 16000},
      {"three steps between, closing in", 10000, 1000, 512000, 3, 12,
       {1000, 2000, 4000, 8000, 16000, 11000, 9400, 10000}, 9400, 10000},
      {"the first step fails: halving, then between", 300, 1000, 512000, 1, 12, {1000, 500, 250, 350}, 250, 350},
      {"nothing holds: four halvings at most", 0, 1000, 512000, 1, 12, {1000, 500, 250, 125, 62.5}, 0, 62.5},
      {"never fails: up to the highest rate", never, 1000, 8000, 1, 12, {1000, 2000, 4000, 8000}, 8000, 0},
      {"the step budget ends it", never, 1000, 512000, 1, 3, {1000, 2000, 4000}, 4000, 0},
      {"a start above the highest rate: no step", never, 1000, 500, 1, 12, {}, 0, 0},
      {"one late burst ends the climb without a retry", 10000, 1000, 512000, 1, 12, {1000, 2000, 4000, 2800}, 2800,
       4000, 0, 4000},
      {"a retry holds, and the climb goes on", 10000, 1000, 512000, 1, 12,
       {1000, 2000, 4000, 4000, 8000, 16000, 16000, 11000, 11000}, 8000, 11000, 1, 4000},
      {"the step budget cuts a retry short", 10000, 1000, 512000, 1, 5, {1000, 2000, 4000, 8000, 16000}, 8000, 16000,
       1},
  };
  for (const Case& c : cases) {
    RateLadder ladder(c.start, c.maxRate, c.refine, c.maxSteps, c.retries);
    std::vector<double> tried;
    while (auto rate = ladder.next()) {
      ASSERT_LT(tried.size(), 20u) << c.what;
      const bool firstTry = std::count(tried.begin(), tried.end(), *rate) == 0;
      tried.push_back(*rate);
      ladder.record(*rate < c.saturation && !(firstTry && *rate == c.flaky));
    }
    EXPECT_EQ(tried, c.tried) << c.what;
    EXPECT_EQ(ladder.lastHeld().value_or(0), c.lastHeld) << c.what;
    EXPECT_EQ(ladder.firstFailed().value_or(0), c.firstFailed) << c.what;
  }
}

TEST(SweepLists, CountsAndCpus) {
  struct Case {
    const char* text;
    bool cpus;  // parseCpuList, else parseCountList up to 256
    std::optional<std::vector<int>> expected;
  };
  const Case cases[] = {
      {"1,2,4,8", false, std::vector<int>{1, 2, 4, 8}},
      {"", false, std::nullopt},
      {"1,,2", false, std::nullopt},
      {"1,2,", false, std::nullopt},
      {"0", false, std::nullopt},
      {"257", false, std::nullopt},
      {"4x", false, std::nullopt},
      {"-1", false, std::nullopt},
      {"0-3,8", true, std::vector<int>{0, 1, 2, 3, 8}},
      {"8,0-1,1", true, std::vector<int>{0, 1, 8}},
      {"3-1", true, std::nullopt},
      {"0-", true, std::nullopt},
      {"1024", true, std::nullopt},
      {"a-b", true, std::nullopt},
      {"", true, std::nullopt},
  };
  for (const Case& c : cases) {
    std::string error;
    auto parsed = c.cpus ? parseCpuList(c.text, &error) : parseCountList(c.text, 256, &error);
    EXPECT_EQ(parsed, c.expected) << "'" << c.text << "'";
    EXPECT_EQ(parsed.has_value(), error.empty()) << "'" << c.text << "': " << error;
  }
}

}  // namespace
}  // namespace tarvola::load
