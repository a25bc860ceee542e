#pragma once
// The tarvola-db the simulator starts for itself: on 127.0.0.1 port 0 (the port read from its
// "listening on" line), with a temporary data folder removed at the end and an operator
// credential of its own (for the simulator's watch of the rooms). It can be killed with -9
// and started again on the same port and data, as a crashed service that its supervisor restarts.
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/service_process.h"

namespace tarvola::sim {

class OwnedService {
 public:
  // Starts program; nullptr (with the reason in error) when it did not come up.
  static std::unique_ptr<OwnedService> start(const std::string& program, std::string& error);
  ~OwnedService();
  OwnedService(const OwnedService&) = delete;
  OwnedService& operator=(const OwnedService&) = delete;

  uint16_t port() const { return port_; }
  // The running process (-1 between a kill and a successful restart).
  pid_t pid() const { return process_ ? process_->pid() : -1; }
  // SIGKILL, then the same program on the same port and data folder.
  bool restart(std::string& error);
  const std::string& operatorCredential() const { return operatorCredential_; }
  // Where the service's standard error goes, for a failure's report.
  std::string stderrPath() const { return folder_ + "/service.stderr"; }

 private:
  OwnedService(std::string program, std::string folder) : program_(std::move(program)), folder_(std::move(folder)) {}
  bool launch(const std::string& listen, std::string& error);
  std::string keyPath() const { return folder_ + "/operator.key"; }

  std::string program_;
  std::string folder_;
  uint16_t port_ = 0;
  std::string operatorCredential_;
  std::unique_ptr<ServiceProcess> process_;
};

}  // namespace tarvola::sim
