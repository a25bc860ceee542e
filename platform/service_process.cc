#include "platform/service_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace tarvola {

namespace {

// Reads the first line of fd, waiting at most until the deadline; false on silence, end or a line
// longer than any address.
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

// "listening on HOST:PORT" -> host, port.
bool parseListeningLine(const std::string& line, std::string* host, uint16_t* port) {
  static const std::string kPrefix = "listening on ";
  if (line.rfind(kPrefix, 0) != 0) return false;
  const size_t colon = line.rfind(':');
  if (colon == std::string::npos || colon < kPrefix.size()) return false;
  unsigned value = 0;
  const char* begin = line.data() + colon + 1;
  const char* end = line.data() + line.size();
  auto [rest, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || rest != end || value == 0 || value > 65535) return false;
  *host = line.substr(kPrefix.size(), colon - kPrefix.size());
  *port = static_cast<uint16_t>(value);
  return true;
}

// waitpid, retried when a signal interrupts it: the child's pid (status set), 0 (still running,
// WNOHANG) or -1 (not our child any more: reaped elsewhere).
pid_t waitFor(pid_t pid, int* status, int flags) {
  for (;;) {
    const pid_t r = ::waitpid(pid, status, flags);
    if (r >= 0 || errno != EINTR) return r;
  }
}

int stop(pid_t pid, std::chrono::milliseconds grace) {
  ::kill(pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + grace;
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    const pid_t r = waitFor(pid, &status, WNOHANG);
    if (r == pid) return status;
    if (r < 0) return -1;  // already reaped: its pid may be another process's now, so no SIGKILL
    ::usleep(5'000);
  }
  ::kill(pid, SIGKILL);
  return waitFor(pid, &status, 0) == pid ? status : -1;
}

// Makes fd the child's target descriptor, kept across exec. (dup2 onto itself would keep the
// close-on-exec flag: the case of a parent started with that descriptor closed.)
void placeAt(int fd, int target) {
  if (fd == target) {
    ::fcntl(fd, F_SETFD, 0);
  } else {
    ::dup2(fd, target);
  }
}

}  // namespace

std::unique_ptr<ServiceProcess> ServiceProcess::start(const ServiceProcessOptions& options, std::string* error) {
  if (options.argv.empty()) {
    *error = "no program to start";
    return nullptr;
  }
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) {
    *error = std::string("pipe: ") + std::strerror(errno);
    return nullptr;
  }
  // Everything the child needs is made before fork: after it only async-signal-safe calls.
  std::vector<char*> argv;
  std::vector<std::string> args = options.argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    *error = std::string("fork: ") + std::strerror(errno);
    ::close(out[0]);
    ::close(out[1]);
    return nullptr;
  }
  if (pid == 0) {
    if (options.dieWithParent) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (::getppid() != parent) ::_exit(127);  // the parent died before the prctl took hold
      // Its own process group: a Ctrl-C in the terminal is the parent's to handle (it closes the
      // game, whose last writes still need the service), not the service's.
      ::setpgid(0, 0);
    }
    placeAt(out[1], STDOUT_FILENO);
    if (!options.stderrFile.empty()) {
      int log = ::open(options.stderrFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
      if (log >= 0) placeAt(log, STDERR_FILENO);
    }
    // Nothing else of the parent's goes with it: sockets made without close-on-exec would stay
    // open in the child (keeping a closed client's connection alive, a port bound).
    ::close_range(3, ~0U, 0);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  std::string line, host;
  uint16_t port = 0;
  if (!readFirstLine(out[0], std::chrono::steady_clock::now() + options.startTimeout, &line) ||
      !parseListeningLine(line, &host, &port)) {
    *error = options.argv[0] + " did not start" + (line.empty() ? std::string() : " (its first line: " + line + ")");
    stop(pid, std::chrono::seconds(3));
    ::close(out[0]);
    return nullptr;
  }
  return std::unique_ptr<ServiceProcess>(new ServiceProcess(pid, out[0], std::move(host), port));
}

ServiceProcess::~ServiceProcess() {
  if (pid_ > 0) stop(pid_, std::chrono::seconds(3));
  ::close(outFd_);
}

int ServiceProcess::terminate(std::chrono::milliseconds grace) {
  if (pid_ <= 0) return -1;
  const int status = stop(pid_, grace);
  pid_ = -1;
  return status;
}

void ServiceProcess::kill9() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  waitFor(pid_, &status, 0);
  pid_ = -1;
}

}  // namespace tarvola
