#pragma once
// The database service of the embedded default: `tarvola` without --server starts its own
// tarvola-db, by default on 127.0.0.1:7420 (only this machine reaches it), with --host on every
// address of the machine, or on the one --listen names; it keeps its data under the app's data
// folder, and the game connects to it like any other client, so that other players can join with
// --server. The port is fixed so that the address others type, and with it their login on this
// service, stays the same from one run to the next; when it is taken the service takes a free one.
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
  struct Options {
    std::string host = "127.0.0.1";  // numeric: 127.0.0.1, 0.0.0.0 (every address), 192.168.1.20, ::
    int port = kDefaultPort;         // 0: any free port
  };
  static constexpr int kDefaultPort = 7420;

  // Starts the service found beside this program with its data in dataFolder, and waits (at most
  // a few seconds of real time) for its "listening on HOST:PORT" line. When the port is taken, it
  // starts on a free port instead (*note says so). On failure returns nothing and says why in
  // *error.
  static std::unique_ptr<LocalService> start(const std::filesystem::path& dataFolder, const Options& options,
                                             std::string* note, std::string* error);
  ~LocalService();
  LocalService(const LocalService&) = delete;
  LocalService& operator=(const LocalService&) = delete;

  // The address this machine connects to: "ws://127.0.0.1:PORT" for a service on every address.
  const std::string& url() const { return url_; }
  // Where the service listens, as it said ("0.0.0.0", "127.0.0.1", ...), and its port.
  const std::string& listenHost() const { return process_->host(); }
  int port() const { return process_->port(); }

 private:
  LocalService(std::unique_ptr<ServiceProcess> process, std::string url)
      : process_(std::move(process)), url_(std::move(url)) {}
  std::unique_ptr<ServiceProcess> process_;
  std::string url_;
};

// Where the service program is: beside this program, in ../server (the build tree), or on PATH.
std::filesystem::path findServiceProgram();

}  // namespace tarvola
