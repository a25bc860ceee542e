#include "bench/load/run_queue_wait.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace tarvola::load {

double runQueueWaitSeconds(pid_t pid) {
  std::error_code ec;
  unsigned long long totalNs = 0;
  bool any = false;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream in(task.path() / "schedstat");
    unsigned long long runNs = 0, waitNs = 0;
    if (in >> runNs >> waitNs) {
      totalNs += waitNs;
      any = true;
    }
  }
  return ec || !any ? -1 : double(totalNs) / 1e9;
}

}  // namespace tarvola::load
