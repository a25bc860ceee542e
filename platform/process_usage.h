#pragma once
// The figures of a measured process (a tarvola-db the load tool or the simulator runs), read from /proc.
#include <sys/types.h>

#include <cstdint>

namespace tarvola {

// Resident memory of a process in bytes (VmRSS), 0 when unknown.
uint64_t residentBytes(pid_t pid);

// CPU time the process has used so far, user and system, all its threads, in seconds; -1 when
// unknown. The share over a window is the difference of two readings over the window's length.
double cpuSeconds(pid_t pid);

}  // namespace tarvola
