#pragma once
// The load tool's memory figures: the resident memory of the measured server process.
#include <sys/types.h>

#include <cstdint>

namespace tarvola::load {

// Resident memory of a process in bytes (VmRSS), 0 when unknown.
uint64_t residentBytes(pid_t pid);

}  // namespace tarvola::load
