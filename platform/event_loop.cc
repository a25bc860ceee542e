/*
 * Runs posted tasks and timers against a clock that may be stepped by hand. post() queues a task
 * under the mutex and wakes a waiting loop; timers_ is used without that lock, so timers must stay
 * on the thread that runs the loop. Each step drains the posted tasks and then runs at most one
 * due timer, so new tasks get their turn between timers.
 */
#include "platform/event_loop.h"

#include <cassert>

namespace tarvola {

void TimerHandle::cancel() {
  if (state_) state_->cancelled = true;
}

bool TimerHandle::active() const { return state_ && !state_->cancelled && !state_->done; }

void EventLoop::post(Task fn) {
  {
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(fn));
  }
  wake_.notify_one();
}

TimerHandle EventLoop::after(int64_t ms, Task fn) {
  return schedule(clock_.uptimeMs() + (ms > 0 ? ms : 0), 0, std::move(fn));
}

TimerHandle EventLoop::every(int64_t periodMs, Task fn) {
  assert(periodMs > 0 && "every() needs a positive period");
  // Where assertions are disabled, a zero period would re-arm at the same due time and keep
  // runReady() from ending.
  if (periodMs <= 0) periodMs = 1;
  return schedule(clock_.uptimeMs() + periodMs, periodMs, std::move(fn));
}

TimerHandle EventLoop::schedule(int64_t dueMs, int64_t periodMs, Task fn) {
  auto state = std::make_shared<TimerHandle::State>();
  // The sequence number keeps timers with equal due times in the order they were made.
  timers_.emplace(TimerKey{dueMs, nextSeq_++}, Timer{std::move(fn), periodMs, state});
  return TimerHandle(state);
}

int EventLoop::drainPosted() {
  int ran = 0;
  for (;;) {
    Task task;
    {
      std::lock_guard lock(mutex_);
      if (posted_.empty()) return ran;
      task = std::move(posted_.front());
      posted_.pop_front();
    }
    // Runs without the lock, so the task may call post() itself; what it adds is run in this same
    // drain.
    task();
    ++ran;
  }
}

bool EventLoop::runEarliestTimerIfDue() {
  // Cancelled timers are dropped lazily, when they reach the front.
  while (!timers_.empty()) {
    auto it = timers_.begin();
    if (it->second.state->cancelled) {
      timers_.erase(it);
      continue;
    }
    if (it->first.first > clock_.uptimeMs()) return false;
    auto [due, seq] = it->first;
    // Taken out of the map before it runs, because the callback may add timers.
    Timer timer = std::move(it->second);
    timers_.erase(it);
    if (timer.periodMs > 0) {
      // Re-arm before running, so that the callback may cancel its own repetition.
      auto fn = timer.fn;
      auto state = timer.state;
      // Counts from the due time, not from now, so lateness does not add up: due at 100 with
      // period 50 but run at 130, it is next due at 150.
      timers_.emplace(TimerKey{due + timer.periodMs, nextSeq_++}, std::move(timer));
      fn();
      (void)state;
    } else {
      // Set before the call, so the timer's handle is already inactive inside its own callback.
      timer.state->done = true;
      timer.fn();
    }
    (void)seq;
    return true;
  }
  return false;
}

bool EventLoop::runOneStep() {
  bool ran = drainPosted() > 0;
  if (runEarliestTimerIfDue()) ran = true;
  return ran;
}

int EventLoop::runReady() {
  int total = 0;
  for (;;) {
    int ran = drainPosted();
    if (runEarliestTimerIfDue()) ++ran;
    if (ran == 0) return total;
    total += ran;
  }
}

std::optional<int64_t> EventLoop::nextDueMs() const {
  {
    std::lock_guard lock(mutex_);
    if (!posted_.empty()) return clock_.uptimeMs();
  }
  for (const auto& [key, timer] : timers_) {
    if (!timer.state->cancelled) return key.first;
  }
  return std::nullopt;
}

size_t EventLoop::pendingTimers() const {
  size_t n = 0;
  for (const auto& [key, timer] : timers_) n += timer.state->cancelled ? 0 : 1;
  return n;
}

void EventLoop::waitForWork(std::chrono::milliseconds maxWait) {
  auto wait = maxWait;
  if (auto due = nextDueMs()) {
    auto untilDue = std::chrono::milliseconds(*due - clock_.uptimeMs());
    if (untilDue < wait) wait = untilDue;
  }
  if (wait <= std::chrono::milliseconds(0)) return;
  std::unique_lock lock(mutex_);
  // The predicate is checked before sleeping, so a task posted just before the lock was taken is
  // not missed.
  wake_.wait_for(lock, wait, [this] { return !posted_.empty(); });
}

bool EventLoop::runUntil(const std::function<bool()>& pred, std::chrono::milliseconds realTimeout) {
  auto deadline = std::chrono::steady_clock::now() + realTimeout;
  for (;;) {
    runReady();
    if (pred()) return true;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left <= std::chrono::milliseconds(0)) return pred();
    std::unique_lock lock(mutex_);
    // Sleeps at most 50 ms at a time, so due timers and changes to what pred reads are noticed
    // without a post.
    wake_.wait_for(lock, std::min(left, std::chrono::milliseconds(50)), [this] { return !posted_.empty(); });
  }
}

void EventLoop::advance(ManualClock& clock, int64_t ms) {
  assert(&clock == &clock_ && "advance() needs the loop's own clock");
  EventLoop* self = this;
  advanceLoops(clock, std::span<EventLoop* const>(&self, 1), ms);
}

void advanceLoops(ManualClock& clock, std::span<EventLoop* const> loops, int64_t ms) {
  const int64_t target = clock.uptimeMs() + (ms > 0 ? ms : 0);
  for (;;) {
    EventLoop* earliest = nullptr;
    int64_t earliestDue = 0;
    for (EventLoop* loop : loops) {
      auto due = loop->nextDueMs();
      // On a tie the loop listed first goes first.
      if (due && (!earliest || *due < earliestDue)) {
        earliest = loop;
        earliestDue = *due;
      }
    }
    if (!earliest || earliestDue > target) break;
    // Overdue work has a due time in the past, and the clock must not be stepped backwards for it.
    if (earliestDue > clock.uptimeMs()) clock.step(earliestDue - clock.uptimeMs());
    // Takes a single step and then looks at all loops again, since that step may have created
    // earlier work in any of them.
    earliest->runOneStep();
  }
  if (target > clock.uptimeMs()) clock.step(target - clock.uptimeMs());
}

}  // namespace tarvola
