#pragma once
// The servers the load tool measures, started by it as child processes on port 0: a tarvola-db
// with a temporary data folder (removed afterwards), or the tool itself as the bare broadcast
// baseline. Optionally confined to a set of CPUs, so that the server and the clients can be kept
// on different cores (nothing is pinned unless asked).
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/service_process.h"

namespace tarvola::load {

struct MeasuredServer {
  std::filesystem::path dataDir;  // empty for the baseline
  std::unique_ptr<ServiceProcess> process;
  ~MeasuredServer();
  pid_t pid() const { return process->pid(); }
  std::string port() const { return std::to_string(process->port()); }
};

// Starts the tarvola-db at `program`, its data folder made inside dataRoot (empty: the temporary
// directory). `loops`, when above 0, is passed as --loops N (0: the service's default); a service
// whose --help lists no --loops has one event loop, so it is started without the option for 1
// and refused for more.
std::unique_ptr<MeasuredServer> startService(const std::string& program, int loops,
                                             const std::optional<std::vector<int>>& cpus,
                                             const std::filesystem::path& dataRoot, std::string* error);

// Starts this program as the baseline server with `threads` event loops.
std::unique_ptr<MeasuredServer> startBaseline(int threads, const std::optional<std::vector<int>>& cpus,
                                              std::string* error);

// Confines every thread of this process, and those it starts later, to `cpus`; the previous set
// stays the one the servers get when no set is given for them.
bool confineSelf(const std::vector<int>& cpus, std::string* error);

}  // namespace tarvola::load
