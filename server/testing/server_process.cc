#include "server/testing/server_process.h"

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "server/testing/loop_arguments.h"

namespace tarvola::server::testing {

ServerProcess::ServerProcess(const std::string& dataDir, std::vector<std::string> extraArgs,
                             std::vector<std::string> launcher)
    : stderrPath_(dataDir + ".stderr") {
  std::vector<std::string> argv = std::move(launcher);
  argv.insert(argv.end(), {TARVOLA_DB_PROGRAM, "--listen", "127.0.0.1:0", "--data", dataDir});
  // A test that names its own number of loops keeps it.
  if (std::find(extraArgs.begin(), extraArgs.end(), "--loops") == extraArgs.end()) {
    for (std::string& arg : loopArgumentsFromEnvironment()) argv.push_back(std::move(arg));
  }
  argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
  std::string error;
  process_ = ServiceProcess::start({std::move(argv), stderrPath_, false, std::chrono::seconds(20)}, &error);
  if (!process_) throw std::runtime_error("tarvola-db did not start: " + error);
}

ServerProcess::~ServerProcess() { kill9(); }

void ServerProcess::kill9() {
  if (process_) process_->kill9();
  process_.reset();
}

int ServerProcess::terminate() {
  if (!process_) return -1;
  const int status = process_->terminate(std::chrono::seconds(20));
  process_.reset();
  // Death by a signal leaves no exit status, so it yields -1, as does a negative result from the
  // wait.
  return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string serviceProgramPath() { return TARVOLA_DB_PROGRAM; }

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tarvola-db-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so pattern holds the real name afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
  std::filesystem::remove(path_ + "/data.stderr", ec);
}

}  // namespace tarvola::server::testing
