#pragma once
// ServiceProcess: a tarvola-db (or any program that announces itself the same way) run as a child
// process. It is started with its arguments, and its first line on standard output must be
// "listening on HOST:PORT"; it is stopped with SIGTERM (on-disconnect writes, journal flushed) and,
// when it does not stop within the grace period, SIGKILL. The game's embedded service, the tests
// and the load tool all start the service through this one class.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarvola {

struct ServiceProcessOptions {
  std::vector<std::string> argv;  // argv[0]: the program's path
  // Where the child's standard error goes (appended, owner-only); "" keeps the parent's.
  std::string stderrFile;
  // The child gets SIGTERM when this process dies, so it never outlives it (the embedded service).
  bool dieWithParent = false;
  // How long the first line may take (a sanitizer build starts slowly).
  std::chrono::milliseconds startTimeout{20000};
};

class ServiceProcess {
 public:
  // Starts the program and waits for its "listening on HOST:PORT" line. On failure (no program,
  // exit, silence past the timeout, another first line) the child is stopped, nothing is returned
  // and *error says why.
  static std::unique_ptr<ServiceProcess> start(const ServiceProcessOptions& options, std::string* error);
  // Stops the child as terminate() does, if it still runs.
  ~ServiceProcess();
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;

  const std::string& host() const { return host_; }
  uint16_t port() const { return port_; }
  pid_t pid() const { return pid_; }

  // SIGTERM, then waits at most grace (SIGKILL after it). Returns the wait status (see waitpid);
  // -1 when the child was already reaped.
  int terminate(std::chrono::milliseconds grace = std::chrono::seconds(3));
  // SIGKILL and reap: a crash, as the durability tests make one.
  void kill9();

 private:
  ServiceProcess(pid_t pid, int outFd, std::string host, uint16_t port)
      : pid_(pid), outFd_(outFd), host_(std::move(host)), port_(port) {}
  pid_t pid_;
  int outFd_;  // kept open, so that a later line of the child never meets a closed pipe
  std::string host_;
  uint16_t port_;
};

}  // namespace tarvola
