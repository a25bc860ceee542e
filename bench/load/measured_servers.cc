#include "bench/load/measured_servers.h"

#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

extern char** environ;

namespace tarvola::load {

namespace {

// The CPUs this process could use before --client-cpus confined it: what a server gets when no
// set of its own is given, so that it does not inherit the clients' set.
std::optional<cpu_set_t>& originalCpus() {
  static std::optional<cpu_set_t> cpus;
  return cpus;
}

cpu_set_t cpuSet(const std::vector<int>& cpus) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int cpu : cpus) CPU_SET(cpu, &set);
  return set;
}

// Sets the affinity of every thread the process has now; threads it starts later inherit it.
bool confine(pid_t pid, const cpu_set_t& set, std::string* error) {
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    const pid_t tid = std::stoi(task.path().filename().string());
    if (::sched_setaffinity(tid, sizeof set, &set) != 0 && errno != ESRCH) {
      *error = "cannot set the CPUs of process " + std::to_string(pid) + ": " + std::strerror(errno);
      return false;
    }
  }
  if (ec) {
    *error = "cannot list the threads of process " + std::to_string(pid) + ": " + ec.message();
    return false;
  }
  return true;
}

bool placeServer(pid_t pid, const std::optional<std::vector<int>>& cpus, std::string* error) {
  if (cpus) return confine(pid, cpuSet(*cpus), error);
  if (originalCpus()) return confine(pid, *originalCpus(), error);
  return true;
}

// The program's --help text (standard output), empty when it cannot be run.
std::string helpText(const std::string& program) {
  int out[2];
  if (::pipe(out) != 0) return "";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  std::string arg0 = program, arg1 = "--help";
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  pid_t pid = 0;
  const int failed = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string text;
  if (failed == 0) {
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  ::close(out[0]);
  return text;
}

}  // namespace

MeasuredServer::~MeasuredServer() {
  process.reset();
  if (!dataDir.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
  }
}

std::unique_ptr<MeasuredServer> startService(const std::string& program, int loops,
                                             const std::optional<std::vector<int>>& cpus,
                                             const std::filesystem::path& dataRoot, std::string* error) {
  if (loops > 0) {
    const bool knowsLoops = helpText(program).find("--loops") != std::string::npos;
    if (!knowsLoops && loops != 1) {
      *error = program + " has no --loops option: it runs one event loop";
      return nullptr;
    }
    if (!knowsLoops) loops = 0;
  }
  auto server = std::make_unique<MeasuredServer>();
  static int started = 0;
  server->dataDir = (dataRoot.empty() ? std::filesystem::temp_directory_path() : dataRoot) /
                    ("tarvola-load-" + std::to_string(::getpid()) + "-" + std::to_string(++started));
  std::error_code ec;
  std::filesystem::create_directories(server->dataDir / "data", ec);
  if (ec) {
    *error = "cannot make the service's data folder " + server->dataDir.string() + ": " + ec.message();
    return nullptr;
  }
  // The simulated players are signed-in devices, not logged-in users: the service they load
  // lets every signed-in device read and write.
  const auto rulesFile = server->dataDir / "devices-rules.json";
  std::ofstream(rulesFile) << R"({"version":1,"rules":{"":{"read":"auth.device != null","write":"auth.device != null"}}})";
  std::vector<std::string> argv = {program, "--listen", "127.0.0.1:0", "--data", (server->dataDir / "data").string(),
                                   "--rules", rulesFile.string()};
  if (loops > 0) argv.insert(argv.end(), {"--loops", std::to_string(loops)});
  server->process = ServiceProcess::start({argv, "", false, std::chrono::seconds(30)}, error);
  if (!server->process || !placeServer(server->pid(), cpus, error)) return nullptr;
  return server;
}

std::unique_ptr<MeasuredServer> startBaseline(int threads, const std::optional<std::vector<int>>& cpus,
                                              std::string* error) {
  auto server = std::make_unique<MeasuredServer>();
  server->process = ServiceProcess::start({{std::filesystem::canonical("/proc/self/exe").string(), "--serve-baseline",
                                            "0", "--threads", std::to_string(threads)},
                                           "", false, std::chrono::seconds(30)},
                                          error);
  if (!server->process || !placeServer(server->pid(), cpus, error)) return nullptr;
  return server;
}

bool confineSelf(const std::vector<int>& cpus, std::string* error) {
  cpu_set_t before;
  if (::sched_getaffinity(0, sizeof before, &before) != 0) {
    *error = std::string("cannot read this process's CPUs: ") + std::strerror(errno);
    return false;
  }
  originalCpus() = before;
  return confine(::getpid(), cpuSet(cpus), error);
}

}  // namespace tarvola::load
