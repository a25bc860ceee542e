/*
 * Takes uptime from the steady clock and the date from the system clock, so changing the device's
 * time leaves uptime alone.
 */
#include "platform/clock.h"

#include <chrono>

namespace tarvola {

namespace {
int64_t steadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

SystemClock::SystemClock() : startNs_(steadyNs()) {}

// Whole milliseconds, rounded down: 2999999 ns gives 2.
int64_t SystemClock::uptimeMs() const { return (steadyNs() - startNs_) / 1000000; }

int64_t SystemClock::nowMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace tarvola
