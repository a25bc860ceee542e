#pragma once
// One measured step of a load: the clients of a LoadRun, already connected, write at one rate for
// a while; then the tool waits for the last acks and events, and reads the counters and the CPU
// the server process and the tool itself spent over the whole window.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/load/load_clients.h"

namespace tarvola::load {

struct StepFigures {
  double askedRate = 0;       // updates per second asked for over all tables (0: as fast as acks return)
  double writingSeconds = 0;  // the writing window
  double windowSeconds = 0;   // the writing and the wait for the last answers
  uint64_t updatesSent = 0;
  uint64_t updatesAcked = 0;
  uint64_t eventsExpected = 0;  // per acknowledged update, the listeners of its table
  uint64_t eventsDelivered = 0;
  uint64_t bytesReceived = 0;
  uint64_t errors = 0;
  double p50Ms = 0, p99Ms = 0, maxMs = 0;  // from the write's timestamp to its delivery at the other players
  double serverCpuSeconds = -1;            // over the window; -1 when the server's process is unknown
  double clientCpuSeconds = 0;             // this process, the same window
  // Time the threads were ready to run but waited for a CPU, over the window (-1: unknown).
  double serverWaitSeconds = -1, clientWaitSeconds = -1;

  double updatesPerSecond() const { return writingSeconds > 0 ? updatesAcked / writingSeconds : 0; }
  double eventsPerSecond() const { return writingSeconds > 0 ? eventsDelivered / writingSeconds : 0; }
  bool allAcked() const { return updatesAcked == updatesSent; }
  // Server CPU per delivered event in µs; -1 when unknown.
  double serverUsPerEvent() const {
    return serverCpuSeconds >= 0 && eventsDelivered > 0 ? 1e6 * serverCpuSeconds / eventsDelivered : -1;
  }
  // Shares of one core over the window.
  double serverCpuPercent() const { return serverCpuSeconds >= 0 ? 100 * serverCpuSeconds / windowSeconds : -1; }
  double clientCpuPercent() const { return 100 * clientCpuSeconds / windowSeconds; }
  double serverWaitPercent() const { return serverWaitSeconds >= 0 ? 100 * serverWaitSeconds / windowSeconds : -1; }
  double clientWaitPercent() const { return clientWaitSeconds >= 0 ? 100 * clientWaitSeconds / windowSeconds : -1; }
  double bytesPerEvent() const { return eventsDelivered > 0 ? double(bytesReceived) / eventsDelivered : 0; }
};

// Writes at `rate` for `seconds`, then waits up to `drainSeconds` for the answers to every update
// sent. serverPid <= 0: no server CPU.
StepFigures measureStep(LoadRun& run, pid_t serverPid, double rate, double seconds, double drainSeconds = 2);

// The value at fraction p (0..1) of the sorted samples, µs → ms; 0 without samples. Reorders v.
double percentileMs(std::vector<uint32_t>& v, double p);

// The machine's load average over the last minute, as /proc/loadavg gives it: other work on the
// machine shares the cores with the figures.
std::string loadAverage();

}  // namespace tarvola::load
