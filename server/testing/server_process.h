#pragma once
// Runs a real tarvola-db process for a test: on 127.0.0.1 port 0, reading the port from its first
// line of output, with a data directory of the test's choosing and its standard error in a file
// beside it.
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/service_process.h"

namespace tarvola::server::testing {

class ServerProcess {
 public:
  // Starts the service and waits (bounded) for its "listening on" line. Throws on failure.
  // launcher: a program that runs the service with its arguments (e.g. prlimit with a limit).
  explicit ServerProcess(const std::string& dataDir, std::vector<std::string> extraArgs = {},
                         std::vector<std::string> launcher = {});
  ~ServerProcess();  // kill -9 if still running

  uint16_t port() const { return process_ ? process_->port() : 0; }
  pid_t pid() const { return process_ ? process_->pid() : -1; }
  void kill9();                 // SIGKILL and reap
  int terminate();              // SIGTERM, wait (bounded), return the exit status (-1: killed)
                                // or the status it had exited with by itself
  const std::string& stderrPath() const { return stderrPath_; }

 private:
  std::string stderrPath_;
  std::unique_ptr<ServiceProcess> process_;
};

// The path of the tarvola-db program the tests run.
std::string serviceProgramPath();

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
