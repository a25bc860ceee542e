#pragma once
// A server process for the load tool: started with arguments, its port read from its first line
// ("listening on HOST:PORT"), its resident memory read from /proc, stopped on destruction.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tarvola::load {

class ServerProcess {
 public:
  // argv[0] is the program. Empty port() when it did not start (error() says why).
  explicit ServerProcess(std::vector<std::string> argv);
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  const std::string& port() const { return port_; }
  const std::string& error() const { return error_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::string port_;
  std::string error_;
};

// Resident memory of a process in bytes (VmRSS), 0 when unknown.
uint64_t residentBytes(pid_t pid);

}  // namespace tarvola::load
