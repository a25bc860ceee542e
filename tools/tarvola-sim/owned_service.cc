#include "tools/tarvola-sim/owned_service.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace tarvola::sim {

std::unique_ptr<OwnedService> OwnedService::start(const std::string& program, std::string& error) {
  std::string pattern = (std::filesystem::temp_directory_path() / "tarvola-sim-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    error = "cannot make a temporary data folder";
    return nullptr;
  }
  std::unique_ptr<OwnedService> s(new OwnedService(program, pattern));
  // A random credential, in an owner-only file of the data folder's parent.
  std::ifstream random("/dev/urandom", std::ios::binary);
  unsigned char bytes[24] = {};
  if (!random.read(reinterpret_cast<char*>(bytes), sizeof bytes)) {
    error = "cannot read /dev/urandom for the operator credential";
    return nullptr;
  }
  static const char kHex[] = "0123456789abcdef";
  for (unsigned char b : bytes) {
    s->operatorCredential_ += kHex[b >> 4];
    s->operatorCredential_ += kHex[b & 15];
  }
  {
    const mode_t before = ::umask(077);
    std::ofstream(s->keyPath()) << s->operatorCredential_ << '\n';
    ::umask(before);
  }
  if (!s->launch("127.0.0.1:0", error)) return nullptr;
  s->port_ = s->process_->port();
  return s;
}

OwnedService::~OwnedService() {
  if (process_) process_->terminate();
  process_.reset();
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

bool OwnedService::launch(const std::string& listen, std::string& error) {
  ServiceProcessOptions options;
  options.argv = {program_, "--listen", listen, "--data", folder_ + "/data", "--operator-key-file", keyPath()};
  options.stderrFile = stderrPath();
  options.dieWithParent = true;
  options.startTimeout = std::chrono::seconds(30);
  process_ = ServiceProcess::start(options, &error);
  if (!process_) error = program_ + " did not start: " + error;
  return process_ != nullptr;
}

bool OwnedService::restart(std::string& error) {
  if (process_) process_->kill9();
  process_.reset();
  // The killed process's socket may linger a moment before the port can be bound again.
  const std::string listen = "127.0.0.1:" + std::to_string(port_);
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (launch(listen, error)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

}  // namespace tarvola::sim
