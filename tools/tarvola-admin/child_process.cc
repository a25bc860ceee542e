/*
 * Runs one program in a forked child and reports what it printed and how it ended. The parent
 * builds the argument and environment arrays and opens two capture files, then forks and polls
 * until the child exits or the bound passes. Output goes to files, not pipes, so a child that
 * prints a lot cannot block on a full pipe while the parent only waits.
 */
#include "tools/tarvola-admin/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace tarvola::admin::testing {

namespace {

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A name in both unset and set ends with the value from set: inherited entries are dropped first,
// then set is appended, so no inherited duplicate remains beside it.
std::vector<std::string> childEnvironment(const ChildEnvironment& env) {
  std::vector<std::string> out;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool drop = env.set.count(name) > 0;
    for (const std::string& u : env.unset) drop = drop || u == name;
    if (!drop) out.push_back(entry);
  }
  for (const auto& [name, value] : env.set) out.push_back(name + "=" + value);
  return out;
}

}  // namespace

ChildResult runChild(const std::vector<std::string>& argvIn, const ChildEnvironment& env, const std::string& scratchDir,
                     std::chrono::milliseconds bound) {
  // The pid keeps processes sharing scratchDir apart, the counter keeps calls within one process
  // apart.
  static std::atomic<int> counter{0};
  const std::string stem = scratchDir + "/child-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
  const std::string outPath = stem + ".out", errPath = stem + ".err";
  // Everything the child needs is built before fork: only async-signal-safe calls follow it.
  std::vector<std::string> args = argvIn, envs = childEnvironment(env);
  std::vector<char*> argv, envp;
  // These pointers lead into args and envs, so neither vector may change before execve.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : envs) envp.push_back(e.data());
  envp.push_back(nullptr);
  // O_CLOEXEC closes these descriptors at execve; the dup2 copies on 1 and 2 lack the flag and
  // stay open.
  const int outFd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int errFd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (outFd < 0 || errFd < 0) throw std::runtime_error("cannot create the capture files in " + scratchDir);

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(outFd, 1);
    dup2(errFd, 2);
    const int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0) dup2(devNull, 0);
    execve(argv[0], argv.data(), envp.data());
    // Reached only when execve fails; _exit skips the exit handlers and stdio buffers copied from
    // the parent.
    _exit(127);
  }
  close(outFd);
  close(errFd);

  ChildResult result;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + bound;
  pid_t done = 0;
  while ((done = waitpid(pid, &status, WNOHANG)) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // Reaps the killed child, so no zombie is left.
      waitpid(pid, &status, 0);
      result.timedOut = true;
      break;
    }
    usleep(10000);  // polling a child's exit: waitpid has no timeout to block on
  }
  if (!result.timedOut && done == pid && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  result.out = readAll(outPath);
  result.err = readAll(errPath);
  unlink(outPath.c_str());
  unlink(errPath.c_str());
  return result;
}

}  // namespace tarvola::admin::testing
