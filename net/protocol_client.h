#pragma once
// A blocking client of the service's wire protocol, for the programs that talk to it one step at a
// time: tarvola-admin and the service's own tests. Every step (looking the host up, connecting, the
// handshake, each frame sent or awaited and the close) is bounded by a timeout; a step that runs out
// of time gives the connection up, since a pending read cannot be abandoned and resumed.
// The app's own client is RemoteDatabase, which reconnects and never blocks its loop.
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "net/websocket_url.h"

namespace tarvola::net {

class ProtocolClient {
 public:
  using Json = nlohmann::json;

  explicit ProtocolClient(std::chrono::milliseconds timeout);
  ~ProtocolClient();  // closes an open connection with a WebSocket close
  ProtocolClient(const ProtocolClient&) = delete;
  ProtocolClient& operator=(const ProtocolClient&) = delete;

  // The largest frame accepted from the service (Beast's default otherwise); before connect().
  void setMaxMessageBytes(size_t bytes);
  // Connects and makes the WebSocket handshake. false with *error on failure.
  bool connect(const WebSocketUrl& url, std::string* error);
  bool isOpen() const;

  // Sends one text frame; false when the connection is lost (failure() tells why).
  bool sendText(const std::string& text);
  // The next frame received, within wait. Nothing when none came in time (the connection is then
  // given up) or the connection ended: closeCode() tells how the service closed it, failure() why.
  std::optional<std::string> receiveText(std::chrono::milliseconds wait);
  // Sends frame with the next id and waits for its reply (an ack or an error). The frames received
  // before it (events, in arrival order) are kept in events() unless keepEvents(false); a bounded
  // number of them is awaited. Nothing when no reply came (failure() tells why).
  std::optional<Json> request(Json frame);
  void keepEvents(bool keep) { keepEvents_ = keep; }
  std::deque<Json>& events();

  // Drops the TCP connection without a WebSocket close (a client that vanished).
  void dropConnection();
  // The close code the service sent, once the connection is closed.
  std::optional<uint16_t> closeCode() const { return closeCode_; }

  // Why the last step failed.
  struct Failure {
    bool timedOut = false;
    std::string message;
  };
  const Failure& failure() const { return failure_; }
  std::chrono::milliseconds timeout() const { return timeout_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::chrono::milliseconds timeout_;
  int64_t nextId_ = 1;
  bool keepEvents_ = true;
  std::optional<uint16_t> closeCode_;
  Failure failure_;
};

}  // namespace tarvola::net
