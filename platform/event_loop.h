#pragma once
// The single thread of a client. Every handler, timer, tween step and database callback of one App
// runs here, one at a time, in the order it became due. Nothing else in the client runs app code:
// network threads only post() into the loop.
//
// Order: tasks posted run in FIFO order before any timer that falls due at the same moment; timers
// run in order of due time, ties in order of scheduling. A repeating timer's next run is its previous
// due time plus its period, so advancing a manual clock by 10 s fires an `every(1000)` ten times.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <chrono>

#include "platform/clock.h"

namespace tarvola {

// A cancellable reference to a scheduled timer. Copies refer to the same timer. Destroying a handle
// does not cancel it (the app's timers are mostly fire-and-forget); cancel() does, at any time,
// also from inside the timer's own callback.
class TimerHandle {
 public:
  TimerHandle() = default;
  void cancel();
  // True while the timer is still scheduled (a one-shot that has run is no longer active).
  bool active() const;

 private:
  friend class EventLoop;
  struct State {
    bool cancelled = false;
    bool done = false;
  };
  explicit TimerHandle(std::shared_ptr<State> s) : state_(std::move(s)) {}
  std::shared_ptr<State> state_;
};

class EventLoop {
 public:
  using Task = std::function<void()>;

  explicit EventLoop(Clock& clock) : clock_(clock) {}
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  Clock& clock() const { return clock_; }
  int64_t uptimeMs() const { return clock_.uptimeMs(); }
  int64_t nowMs() const { return clock_.nowMs(); }

  // Queues fn to run on the loop after what is already queued. Safe from any thread; wakes a
  // waiting loop.
  void post(Task fn);
  // Runs fn once, ms milliseconds from now (ms <= 0: as soon as the queue allows). Loop thread only.
  TimerHandle after(int64_t ms, Task fn);
  // Runs fn every periodMs (> 0) milliseconds, the first time periodMs from now. Loop thread only.
  TimerHandle every(int64_t periodMs, Task fn);

  // Runs every posted task and every timer due by the clock's current uptime, including work that
  // those tasks post or schedule for now. Returns the number of tasks and timers run.
  int runReady();
  // Runs the posted tasks, then the earliest timer if it is due. Returns false when nothing ran.
  bool runOneStep();
  // The uptime at which the earliest pending timer falls due; the current uptime when tasks are
  // posted; nothing when the loop is idle.
  std::optional<int64_t> nextDueMs() const;

  // Blocks the calling (loop) thread for at most maxWait of real time, until a task is posted or
  // the earliest timer falls due by the clock. Used by the real app and by tests that wait for
  // network events; with a manual clock only posts wake it.
  void waitForWork(std::chrono::milliseconds maxWait);
  // Runs posted work (and due timers) until pred() holds or realTimeout passes; returns pred().
  bool runUntil(const std::function<bool()>& pred, std::chrono::milliseconds realTimeout);

  // For a loop on a ManualClock: moves the clock forward ms, running everything that falls due in
  // time order, timers scheduled by timers included. See also advanceLoops() for several loops.
  void advance(ManualClock& clock, int64_t ms);

  size_t pendingTimers() const;

 private:
  struct Timer {
    Task fn;
    int64_t periodMs = 0;  // 0: one-shot
    std::shared_ptr<TimerHandle::State> state;
  };
  using TimerKey = std::pair<int64_t, uint64_t>;  // due uptime, scheduling sequence

  TimerHandle schedule(int64_t dueMs, int64_t periodMs, Task fn);
  int drainPosted();
  bool runEarliestTimerIfDue();

  Clock& clock_;
  mutable std::mutex mutex_;  // guards posted_ (the one structure other threads touch)
  std::condition_variable wake_;
  std::deque<Task> posted_;
  std::map<TimerKey, Timer> timers_;
  uint64_t nextSeq_ = 0;
};

// Moves one manual clock forward ms, running the due work of every loop on it in global time
// order: each step runs the loop whose next work is earliest (ties in the order given).
void advanceLoops(ManualClock& clock, std::span<EventLoop* const> loops, int64_t ms);

}  // namespace tarvola
