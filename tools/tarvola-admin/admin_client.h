#pragma once
// A blocking client of the service's wire protocol for one operator command: connect, hello, the
// operator credential, then requests answered one at a time. Every wait is bounded.
#include <chrono>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace tarvola::admin {

struct ServerAddress {
  std::string host;
  std::string port;
};
// "ws://HOST:PORT" or "ws://HOST:PORT/"; nothing else.
bool parseServerUrl(const std::string& url, ServerAddress* out, std::string* error);

// A reply that is not an ack: the service's error code and message.
struct ServiceError {
  std::string code;
  std::string message;
};

class AdminClient {
 public:
  explicit AdminClient(std::chrono::milliseconds timeout);
  ~AdminClient();

  // Connects and sends hello. false with *error on failure.
  bool connect(const ServerAddress& address, std::string* error);
  // Presents the operator credential (never logged). false with *error when refused.
  bool presentOperator(const std::string& credential, ServiceError* error);
  // Sends one request (its id is set here) and waits for its reply, skipping event frames.
  // Returns the ack, or nothing with *error filled.
  std::optional<nlohmann::json> request(nlohmann::json frame, ServiceError* error);
  size_t maxFrameBytes() const { return maxFrameBytes_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int64_t nextId_ = 1;
  size_t maxFrameBytes_ = 1 << 20;
};

}  // namespace tarvola::admin
