#include "bench/load/load_step.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "bench/load/polling.h"
#include "bench/load/run_queue_wait.h"
#include "platform/process_usage.h"

namespace tarvola::load {

double percentileMs(std::vector<uint32_t>& v, double p) {
  if (v.empty()) return 0;
  const size_t k = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1)));
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
  return v[k] / 1000.0;
}

std::string loadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string oneMinute;
  in >> oneMinute;
  return oneMinute.empty() ? "unknown" : oneMinute;
}

StepFigures measureStep(LoadRun& run, pid_t serverPid, double rate, double seconds, double drainSeconds) {
  using Clock = std::chrono::steady_clock;
  StepFigures f;
  f.askedRate = rate;
  run.setRate(rate);
  const double serverCpuStart = serverPid > 0 ? cpuSeconds(serverPid) : -1;
  const double clientCpuStart = cpuSeconds(::getpid());
  const double serverWaitStart = serverPid > 0 ? runQueueWaitSeconds(serverPid) : -1;
  const double clientWaitStart = runQueueWaitSeconds(::getpid());
  const auto start = Clock::now();
  run.startWriting();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  run.stopWriting();
  f.writingSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  // The last writes' events reach the other players around their ack: a moment more after it.
  waitFor([&] { return run.updatesInFlight() == 0; },
          std::chrono::milliseconds(static_cast<int64_t>(1000 * drainSeconds)));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const double serverCpuEnd = serverPid > 0 ? cpuSeconds(serverPid) : -1;
  f.clientCpuSeconds = cpuSeconds(::getpid()) - clientCpuStart;
  const double serverWaitEnd = serverPid > 0 ? runQueueWaitSeconds(serverPid) : -1;
  const double clientWaitEnd = runQueueWaitSeconds(::getpid());
  if (serverWaitStart >= 0 && serverWaitEnd >= 0) f.serverWaitSeconds = serverWaitEnd - serverWaitStart;
  if (clientWaitStart >= 0 && clientWaitEnd >= 0) f.clientWaitSeconds = clientWaitEnd - clientWaitStart;
  f.windowSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (serverCpuStart >= 0 && serverCpuEnd >= 0) f.serverCpuSeconds = serverCpuEnd - serverCpuStart;
  LoadCounters c = run.takeCounters();
  f.updatesSent = c.updatesSent;
  f.updatesAcked = c.updatesAcked;
  f.eventsExpected = c.eventsExpected;
  f.eventsDelivered = c.eventsDelivered;
  f.bytesReceived = c.bytesReceived;
  f.errors = c.errors;
  f.maxMs = c.latencyUs.empty() ? 0 : *std::max_element(c.latencyUs.begin(), c.latencyUs.end()) / 1000.0;
  f.p99Ms = percentileMs(c.latencyUs, 0.99);
  f.p50Ms = percentileMs(c.latencyUs, 0.50);
  return f;
}

}  // namespace tarvola::load
