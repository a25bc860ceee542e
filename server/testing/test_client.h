#pragma once
// The service's own tests speak to it through the blocking protocol client: send a frame, wait
// (with a real-time bound) for the next one or for the reply to a request. Not the app's client.
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "net/protocol_client.h"

namespace tarvola::server::testing {

class TestClient {
 public:
  using Json = nlohmann::json;
  static constexpr std::chrono::milliseconds kWait{5000};

  explicit TestClient(uint16_t port);
  ~TestClient();

  void sendText(const std::string& text);
  void send(const Json& frame) { sendText(frame.dump()); }
  // The next frame (from the backlog first); nothing when none arrives in time or the connection
  // closed (closeCode() then tells how).
  std::optional<Json> next(std::chrono::milliseconds wait = kWait);
  // Sends frame with a fresh id and returns its ack or error; frames received before it are kept
  // in events() in arrival order.
  Json request(Json frame);
  std::deque<Json>& events() { return client_.events(); }

  // hello, then anonymous sign-in; returns the credential.
  std::string helloAndSignIn(const std::string& credential = "");
  // Drops the TCP connection without a WebSocket close (a client that vanished).
  void dropConnection();
  // The close code the service sent, once the connection is closed.
  std::optional<uint16_t> closeCode() const { return client_.closeCode(); }
  bool isOpen() const { return client_.isOpen(); }

 private:
  net::ProtocolClient client_{kWait};
};

// A GET on the service's HTTP side: status and body.
std::pair<unsigned, std::string> httpGet(uint16_t port, const std::string& target);

}  // namespace tarvola::server::testing
