#pragma once
// One WebSocket connection of the network shell (network.h): frames in to the core, the core's
// frames out through a queue with one write in flight.
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket.hpp>

#include "server/network.h"
#include "server/rate_limiter.h"

namespace tarvola::server {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;

class WebSocketSession : public SessionSink, public std::enable_shared_from_this<WebSocketSession> {
 public:
  WebSocketSession(beast::tcp_stream stream, NetworkContext& context);
  ~WebSocketSession() override;
  void run(http::request<http::string_body> request);

  void send(std::string frame) override;
  void sendFrame(OutgoingFrame frame) override;
  void close(uint16_t code, std::string reason) override;

 private:
  void read();
  void onRead(beast::error_code ec);
  void write();
  void onWrite(beast::error_code ec, size_t bytes);
  // The connection ended: tell the core once, and log why when the operator asked for it.
  void finish(const std::string& why);

  websocket::stream<beast::tcp_stream> ws_;
  beast::flat_buffer buffer_;
  NetworkContext& context_;
  RateLimiter limiter_;
  boost::asio::steady_timer pause_;
  std::string peer_;
  ServiceCore::SessionId id_ = 0;
  bool opened_ = false;
  bool finished_ = false;
  bool writing_ = false;
  bool closing_ = false;  // no more frames: close after the queue
  uint16_t closeCode_ = 1000;
  std::string closeReason_;
  std::deque<OutgoingFrame> queue_;
  size_t queuedBytes_ = 0;
};

}  // namespace tarvola::server
