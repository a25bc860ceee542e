#pragma once
// The database service of the embedded default: `tarvola` without --server starts its own
// tarvola-db on a free loopback port, keeping its data under the app's data folder, and connects
// to it like any other client, so that other players can join with --server.
//
// The service runs as a child process rather than on a thread of the game: it stops its process
// when it can no longer make writes durable (a full disk, a failing drive), and that must not take
// the game's window with it. The child dies with the game (parent-death signal) and is asked to
// stop (SIGTERM: on-disconnect writes, journal flushed) when the LocalService is destroyed.
#include <filesystem>
#include <memory>
#include <string>

#include "platform/service_process.h"

namespace tarvola {

class LocalService {
 public:
  // Starts the service found beside this program with its data in dataFolder, and waits (at most
  // a few seconds of real time) for its "listening on HOST:PORT" line. On failure returns nothing
  // and says why in *error.
  static std::unique_ptr<LocalService> start(const std::filesystem::path& dataFolder, std::string* error);
  ~LocalService();
  LocalService(const LocalService&) = delete;
  LocalService& operator=(const LocalService&) = delete;

  // "ws://127.0.0.1:PORT"
  const std::string& url() const { return url_; }

 private:
  LocalService(std::unique_ptr<ServiceProcess> process, std::string url)
      : process_(std::move(process)), url_(std::move(url)) {}
  std::unique_ptr<ServiceProcess> process_;
  std::string url_;
};

// Where the service program is: beside this program, in ../server (the build tree), or on PATH.
std::filesystem::path findServiceProgram();

}  // namespace tarvola
