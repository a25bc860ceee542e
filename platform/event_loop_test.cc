/*
 * Exercises the event loop by letting callbacks append to a trace and comparing that with the
 * expected order. Most cases use a manual clock that moves only when a test advances it, so due
 * times are exact and nothing sleeps. The last case uses the system clock and a second thread to
 * cover waking a waiting loop.
 */
#include "platform/event_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace tarvola {
namespace {

struct LoopFixture : ::testing::Test {
  ManualClock clock;
  EventLoop loop{clock};
  std::vector<std::string> trace;
  // The uptime is read when the callback runs, not when log() is called, so the suffix shows the
  // firing time.
  auto log(std::string s) {
    return [this, s] { trace.push_back(s + "@" + std::to_string(clock.uptimeMs())); };
  }
};

TEST_F(LoopFixture, PostedTasksRunInOrderBeforeTimersDueNow) {
  loop.after(0, log("timer"));
  loop.post(log("a"));
  loop.post([&] {
    trace.push_back("b@0");
    loop.post(log("c"));  // posted by a task: still runs in this pass
  });
  loop.runReady();
  EXPECT_EQ(trace, (std::vector<std::string>{"a@0", "b@0", "c@0", "timer@0"}));
}

// At 100 the first callback adds timers for 150 and 1100; only the former lies within the 500 ms
// window, so one timer stays pending.
TEST_F(LoopFixture, AdvanceRunsTimersInTimeOrderIncludingOnesScheduledByTimers) {
  loop.after(300, log("t300"));
  loop.after(100, [&] {
    trace.push_back("t100@" + std::to_string(clock.uptimeMs()));
    loop.after(50, log("t150"));     // falls inside the same advance
    loop.after(1000, log("t1100"));  // falls outside it
  });
  loop.after(100, log("t100b"));  // same due time: scheduling order
  loop.advance(clock, 500);
  EXPECT_EQ(trace, (std::vector<std::string>{"t100@100", "t100b@100", "t150@150", "t300@300"}));
  EXPECT_EQ(clock.uptimeMs(), 500);
  EXPECT_EQ(loop.pendingTimers(), 1u);
}

TEST_F(LoopFixture, RepeatingTimerKeepsItsCadenceAndCanCancelItself) {
  int runs = 0;
  // Declared before every() so that the callback can capture it by reference and cancel its own
  // timer.
  TimerHandle h;
  h = loop.every(1000, [&] {
    ++runs;
    if (runs == 3) h.cancel();
  });
  loop.advance(clock, 10'000);
  EXPECT_EQ(runs, 3);
  EXPECT_FALSE(h.active());

  int ticks = 0;
  // Scheduled at uptime 10,000, so it fires at 11,000 through 20,000; the tenth run falls exactly
  // on the end of the advance.
  auto tick = loop.every(1000, [&] { ++ticks; });
  loop.advance(clock, 10'000);
  EXPECT_EQ(ticks, 10);
  EXPECT_TRUE(tick.active());
}

TEST_F(LoopFixture, CancelledTimersNeverRunAndOneShotsBecomeInactive) {
  auto cancelled = loop.after(100, log("never"));
  auto kept = loop.after(100, log("kept"));
  EXPECT_TRUE(cancelled.active());
  cancelled.cancel();
  cancelled.cancel();  // twice is harmless
  loop.advance(clock, 200);
  EXPECT_EQ(trace, (std::vector<std::string>{"kept@100"}));
  EXPECT_FALSE(kept.active());
  TimerHandle empty;
  empty.cancel();
  EXPECT_FALSE(empty.active());
}

TEST_F(LoopFixture, TimersDoNotFireBeforeTheirTime) {
  loop.after(2500, log("due"));
  loop.advance(clock, 2499);
  EXPECT_TRUE(trace.empty());
  loop.advance(clock, 1);
  EXPECT_EQ(trace, (std::vector<std::string>{"due@2500"}));
}

TEST(AdvanceLoops, InterleavesSeveralLoopsOnOneClockInGlobalTimeOrder) {
  ManualClock clock;
  EventLoop a(clock), b(clock);
  std::vector<std::string> trace;
  a.after(200, [&] { trace.push_back("a200"); });
  b.after(100, [&] {
    trace.push_back("b100");
    // Due at 100 + 50 = 150 on the other loop. Advancing the loops one after the other would have
    // run a200 first.
    a.after(50, [&] { trace.push_back("a150"); });
  });
  b.after(300, [&] { trace.push_back("b300"); });
  std::vector<EventLoop*> loops{&a, &b};
  advanceLoops(clock, loops, 1000);
  EXPECT_EQ(trace, (std::vector<std::string>{"b100", "a150", "a200", "b300"}));
}

TEST(EventLoopThreads, PostFromAnotherThreadWakesRunUntil) {
  SystemClock clock;
  EventLoop loop(clock);
  // A plain bool is enough: the posted task sets it on the thread that runs the loop, not on net.
  bool done = false;
  std::thread net([&] { loop.post([&] { done = true; }); });
  EXPECT_TRUE(loop.runUntil([&] { return done; }, std::chrono::seconds(10)));
  net.join();
}

}  // namespace
}  // namespace tarvola
