/*
 * Runs a program as a child with its standard output on a pipe, and reads the pipe up to the first
 * newline to learn the port. A failed start is kept in error_ rather than thrown, so the
 * destructor still runs and reaps the child. residentBytes stands apart and takes any pid.
 */
#include "bench/load/server_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace tarvola::load {

ServerProcess::ServerProcess(std::vector<std::string> argv) {
  int out[2];
  if (::pipe(out) != 0) {
    error_ = "pipe failed";
    return;
  }
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(out[1]);
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{out[0], POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buffer[256];
    ssize_t n = ::read(out[0], buffer, sizeof buffer);
    // A child that exits early ends the wait here: the parent has closed its own write end, so the
    // pipe reports end of file.
    if (n <= 0) break;
    line.append(buffer, static_cast<size_t>(n));
  }
  ::close(out[0]);
  line = line.substr(0, line.find('\n'));
  const std::string prefix = "listening on ";
  if (line.rfind(prefix, 0) != 0 || line.rfind(':') == std::string::npos) {
    error_ = argv[0] + " did not start (first line: '" + line + "')";
    return;
  }
  // The last colon counts, so "listening on [::1]:8080" gives "8080".
  port_ = line.substr(line.rfind(':') + 1);
}

ServerProcess::~ServerProcess() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  if (pidfd >= 0) {
    pollfd p{pidfd, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) ::kill(pid_, SIGKILL);
    ::close(pidfd);
  }
  // Until this call an exited child stays a zombie, so the signals above cannot reach a reused
  // pid.
  int status = 0;
  ::waitpid(pid_, &status, 0);
}

uint64_t residentBytes(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) {
      std::istringstream fields(line.substr(6));
      uint64_t kb = 0;
      fields >> kb;
      return kb * 1024;
    }
  }
  return 0;
}

}  // namespace tarvola::load
