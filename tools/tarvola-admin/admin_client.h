#pragma once
// A blocking client of the service's wire protocol for one operator command: connect, hello, an
// anonymous device sign-in, the operator credential, then requests answered one at a time. Every
// step (connecting, the handshake, each request and the close) is bounded by the timeout.
#include <chrono>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "net/protocol_client.h"
#include "net/websocket_url.h"

namespace tarvola::admin {

using ServerAddress = net::WebSocketUrl;
// "ws://HOST:PORT" or "ws://HOST:PORT/"; nothing else.
bool parseServerUrl(const std::string& url, ServerAddress* out, std::string* error);

// A reply that is not an ack: the service's error code and message.
struct ServiceError {
  std::string code;
  std::string message;
};

// The limits the service announced in its hello reply (the protocol's defaults when absent).
struct ServiceLimits {
  size_t maxFrameBytes = 1 << 20;
  size_t maxDepth = 32;
  size_t maxKeyBytes = 768;
};

class AdminClient {
 public:
  explicit AdminClient(std::chrono::milliseconds timeout);

  // Connects, sends hello and signs in as a new anonymous device (the service's access rules grant
  // operators only on a signed-in device). false with *error on failure.
  bool connect(const ServerAddress& address, std::string* error);
  // Presents the operator credential (never logged). false with *error when refused.
  bool presentOperator(const std::string& credential, ServiceError* error);
  // Sends one request (its id is set here) and waits for its reply, skipping event frames.
  // Returns the ack, or nothing with *error filled.
  std::optional<nlohmann::json> request(nlohmann::json frame, ServiceError* error);
  const ServiceLimits& limits() const { return limits_; }

 private:
  net::ProtocolClient client_;
  ServiceLimits limits_;
};

}  // namespace tarvola::admin
