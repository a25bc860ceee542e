#include "app/local_service.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace tarvola {

namespace fs = std::filesystem;

fs::path findServiceProgram() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    for (const fs::path& candidate : {self.parent_path() / "tarvola-db",
                                      self.parent_path().parent_path() / "server" / "tarvola-db"}) {
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
  }
  if (const char* path = std::getenv("PATH")) {
    std::stringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
      fs::path candidate = fs::path(dir) / "tarvola-db";
      if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
  }
  return {};
}

namespace {

// Reads the service's first line, waiting at most until the deadline.
bool readFirstLine(int fd, std::chrono::steady_clock::time_point deadline, std::string* line) {
  line->clear();
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    char c;
    ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (c == '\n') return true;
    if (line->size() > 256) return false;
    line->push_back(c);
  }
}

void stopChild(pid_t pid) {
  ::kill(pid, SIGTERM);
  // The service stops within its grace period; do not wait for ever on a stuck one.
  for (int i = 0; i < 300; ++i) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
    ::usleep(10'000);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

}  // namespace

std::unique_ptr<LocalService> LocalService::start(const fs::path& dataFolder, std::string* error) {
  const fs::path program = findServiceProgram();
  if (program.empty()) {
    *error = "tarvola-db not found beside the game nor on PATH";
    return nullptr;
  }
  const fs::path data = dataFolder / "db";
  std::error_code ec;
  fs::create_directories(data, ec);
  if (ec) {
    *error = "cannot create " + data.string() + ": " + ec.message();
    return nullptr;
  }
  const std::string logFile = (data / "tarvola-db.log").string();
  // The service's built-in rules apply, as on any service: the game logs its players in. Earlier
  // versions wrote a rules file here that let every device write; it must not linger as if used.
  fs::remove(data / "rules.json", ec);

  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) {
    *error = std::string("pipe: ") + std::strerror(errno);
    return nullptr;
  }
  const pid_t parent = ::getpid();
  const std::string programText = program.string(), dataText = data.string();
  const pid_t pid = ::fork();
  if (pid < 0) {
    *error = std::string("fork: ") + std::strerror(errno);
    ::close(out[0]);
    ::close(out[1]);
    return nullptr;
  }
  if (pid == 0) {
    // Child: only async-signal-safe calls until exec.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(127);
    ::dup2(out[1], STDOUT_FILENO);
    int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (log >= 0) ::dup2(log, STDERR_FILENO);
    const char* argv[] = {programText.c_str(), "--listen", "127.0.0.1:0", "--data", dataText.c_str(), nullptr};
    ::execv(programText.c_str(), const_cast<char* const*>(argv));
    ::_exit(127);
  }
  ::close(out[1]);

  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  const std::string prefix = "listening on ";
  if (!readFirstLine(out[0], deadline, &line) || line.rfind(prefix, 0) != 0) {
    *error = "tarvola-db did not start (see " + logFile + ")";
    stopChild(pid);
    ::close(out[0]);
    return nullptr;
  }
  return std::unique_ptr<LocalService>(new LocalService(pid, out[0], "ws://" + line.substr(prefix.size())));
}

LocalService::~LocalService() {
  stopChild(pid_);
  ::close(outFd_);
}

}  // namespace tarvola
