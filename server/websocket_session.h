#pragma once
// One WebSocket connection of the network shell (network.h): frames in to the core, the core's
// frames out through a queue with one write in flight, and its own keep-alive. It may move to
// another loop between two frames (moveTo): everything it does is on its current loop's thread.
#include <atomic>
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
  // Keep-alive: a ping after half the idle time with nothing received, the end after all of it.
  // Its own rather than the WebSocket library's, whose pings are written behind the session's back
  // and so could be in flight when the connection moves.
  void startKeepAlive();
  void keepAlive();
  void heard();
  // Moves the connection to target's loop: the socket to its reactor, the session to its core.
  // Only between frames, with no write in flight; false: it stays.
  bool moveTo(NetworkContext& target);
  // The connection ended: tell the core once, and log why when the operator asked for it.
  void finish(const std::string& why);

  websocket::stream<beast::tcp_stream> ws_;
  beast::flat_buffer buffer_;
  NetworkContext* context_;  // of the loop it is on
  RateLimiter limiter_;
  std::unique_ptr<boost::asio::steady_timer> pause_;      // on the current loop
  std::unique_ptr<boost::asio::steady_timer> keepAlive_;  // on the current loop
  // Told apart from the timers of an earlier loop, whose last handlers may still run there.
  std::atomic<uint64_t> timersOf_{0};
  int64_t lastHeardMs_ = 0;
  bool pinged_ = false;   // since lastHeardMs_
  bool pingDue_ = false;  // to be written after the write in flight
  bool pinging_ = false;  // the write in flight is the ping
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
