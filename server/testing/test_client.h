#pragma once
// A small synchronous WebSocket client for the service's own tests: send a frame, wait (with a
// real-time bound) for the next one or for the reply to a request. Not the app's client library.
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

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
  std::deque<Json>& events() { return events_; }

  // hello, then anonymous sign-in; returns the credential.
  std::string helloAndSignIn(const std::string& credential = "");
  // Drops the TCP connection without a WebSocket close (a client that vanished).
  void dropConnection();
  // The close code the service sent, once the connection is closed.
  std::optional<uint16_t> closeCode() const { return closeCode_; }
  bool isOpen() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::deque<Json> events_;
  uint64_t nextId_ = 1;
  std::optional<uint16_t> closeCode_;
};

// A GET on the service's HTTP side: status and body.
std::pair<unsigned, std::string> httpGet(uint16_t port, const std::string& target);

}  // namespace tarvola::server::testing
