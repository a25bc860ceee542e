#pragma once
// Runs a real tarvola-db process for a test: on 127.0.0.1 port 0, reading the port from its first
// line of output, with a data directory of the test's choosing.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tarvola::server::testing {

class ServerProcess {
 public:
  // Starts the service and waits (bounded) for its "listening on" line. Throws on failure.
  explicit ServerProcess(const std::string& dataDir, std::vector<std::string> extraArgs = {});
  ~ServerProcess();  // kill -9 if still running

  uint16_t port() const { return port_; }
  pid_t pid() const { return pid_; }
  void kill9();                 // SIGKILL and reap
  int terminate();              // SIGTERM, wait (bounded), return the exit status
  const std::string& stderrPath() const { return stderrPath_; }

 private:
  pid_t pid_ = -1;
  uint16_t port_ = 0;
  std::string stderrPath_;
};

// A fresh empty directory under the system's temporary directory, removed by the destructor.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace tarvola::server::testing
