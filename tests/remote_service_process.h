#pragma once
// The services a remote-client test can run against: the real tarvola-db started as a process on
// port 0 with a fresh data folder, or the in-process FakeService.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/service_process.h"
#include "tests/remote_fake_service.h"

namespace tarvola {

class RemoteService {
 public:
  virtual ~RemoteService() = default;
  virtual uint16_t port() const = 0;
  // WebSocket connections the service holds now (it has processed the end of the others).
  virtual size_t connections() = 0;
};

class FakeRemoteService final : public RemoteService {
 public:
  uint16_t port() const override { return fake_.port(); }
  size_t connections() override { return fake_.connections(); }
  FakeService& fake() { return fake_; }

 private:
  FakeService fake_;
};

// The access rules a test service runs with.
enum class ServiceRules {
  // Any signed-in device reads and writes everything: the database contract is about the
  // database, not about accounts.
  SignedInDevices,
  // The service's built-in access rules: most writes need a logged-in user.
  BuiltIn,
};

// tarvola-db as a child process: "--listen 127.0.0.1:0 --data <temp dir>", its port read from
// the first line it prints ("listening on HOST:PORT"). Stopped (SIGTERM, then SIGKILL) and its
// folder removed on destruction. ok() is false, with a reason, when it did not start.
class ProcessRemoteService final : public RemoteService {
 public:
  explicit ProcessRemoteService(const std::string& binary, ServiceRules rules = ServiceRules::SignedInDevices);
  ~ProcessRemoteService() override;
  bool ok() const { return process_ != nullptr; }
  const std::string& failure() const { return failure_; }
  uint16_t port() const override { return process_ ? process_->port() : 0; }
  size_t connections() override;  // from GET /health

 private:
  std::string dataDir_;
  std::string failure_;
  std::unique_ptr<ServiceProcess> process_;
};

// A fresh empty folder under the system's temporary directory.
std::string makeTempDir(const std::string& prefix);
// GET path on 127.0.0.1:port, the body ("" on failure). Blocking, 2 s timeout; test helper.
std::string httpGetBody(uint16_t port, const std::string& path);

}  // namespace tarvola
