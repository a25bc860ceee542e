#include "app/local_service.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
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

std::unique_ptr<LocalService> LocalService::start(const fs::path& dataFolder, const Options& options,
                                                 std::string* note, std::string* error) {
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

  const bool ipv6 = options.host.find(':') != std::string::npos;
  auto startOn = [&](int port, std::string* why) {
    ServiceProcessOptions process;
    process.argv = {program.string(), "--listen",
                    (ipv6 ? "[" + options.host + "]" : options.host) + ":" + std::to_string(port), "--data",
                    data.string()};
    process.stderrFile = logFile;
    process.dieWithParent = true;
    process.startTimeout = std::chrono::seconds(10);
    return ServiceProcess::start(process, why);
  };
  std::string why;
  std::unique_ptr<ServiceProcess> process = startOn(options.port, &why);
  if (!process && options.port != 0) {
    // Most likely the port is taken (another service, a copy of the game on another data folder):
    // any free port still lets this game play, at an address that others must be told.
    std::string again;
    process = startOn(0, &again);
    if (process) {
      *note = "port " + std::to_string(options.port) + " was not free (" + why + "; see " + logFile +
              "), so the service took port " + std::to_string(process->port());
    }
  }
  if (!process) {
    *error = why + " (see " + logFile + ")";
    return nullptr;
  }
  // A service on every address is reached from this machine over loopback.
  std::string host = process->host();
  if (host == "0.0.0.0") host = "127.0.0.1";
  if (host == "[::]" || host == "::") host = "[::1]";
  const std::string url = "ws://" + host + ":" + std::to_string(process->port());
  return std::unique_ptr<LocalService>(new LocalService(std::move(process), url));
}

LocalService::~LocalService() = default;

}  // namespace tarvola
