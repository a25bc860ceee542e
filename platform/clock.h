#pragma once
// Time enters the client through one interface only. The system clock serves the real app;
// the manual clock serves tests, which move time forward by hand and never sleep.
#include <cstdint>

namespace tarvola {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since this clock started; monotonic, never goes back. Timers count in it.
  virtual int64_t uptimeMs() const = 0;
  // The device clock: milliseconds since the Unix epoch. May jump (the user can set it).
  virtual int64_t nowMs() const = 0;
};

// Steady uptime and the real wall clock of the machine.
class SystemClock final : public Clock {
 public:
  SystemClock();
  int64_t uptimeMs() const override;
  int64_t nowMs() const override;

 private:
  int64_t startNs_;
};

// A clock that moves only when told. EventLoop::advance() moves it while running what falls due;
// setNowMs() changes the device clock alone, as a user changing the phone's time would.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(int64_t nowMs = 1767225600000 /* 2026-01-01T00:00:00Z */) : nowMs_(nowMs) {}
  int64_t uptimeMs() const override { return uptimeMs_; }
  int64_t nowMs() const override { return nowMs_; }
  // Moves both uptime and the device clock forward by ms (>= 0).
  void step(int64_t ms) {
    uptimeMs_ += ms;
    nowMs_ += ms;
  }
  void setNowMs(int64_t ms) { nowMs_ = ms; }

 private:
  int64_t uptimeMs_ = 0;
  int64_t nowMs_;
};

}  // namespace tarvola
