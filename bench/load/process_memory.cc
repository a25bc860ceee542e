/*
 * Scans /proc/PID/status for the resident size, giving 0 when the file or the line is missing.
 */
#include "bench/load/process_memory.h"

#include <fstream>
#include <sstream>
#include <string>

namespace tarvola::load {

uint64_t residentBytes(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) {
      std::istringstream fields(line.substr(6));
      uint64_t kb = 0;
      fields >> kb;
      // The kernel counts in 1024-byte units: 2 becomes 2048.
      return kb * 1024;
    }
  }
  return 0;
}

}  // namespace tarvola::load
