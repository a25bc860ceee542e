#pragma once
// The network shell around ServiceCore: one TCP listener whose connections speak HTTP (the routes
// of http_routes.h) or, after an upgrade, the WebSocket protocol of docs/protocol.md. The service
// runs one or more event loops (--loops), each an io_context on its own thread with a core of its
// own (server/loop_hub.h); the listener hands each new connection to the next loop in turn, and
// the connection lives there, on the thread of its core, so a session calls its core directly. A
// WebSocket connection whose events come mostly from another loop's partition moves there, socket
// and all (WebSocketSession::moveTo).
//
// Shape: Listener accepts; HttpSession reads requests and answers them or hands the socket to a
// WebSocketSession; a WebSocketSession has one write in flight and a queue behind it, capped in
// bytes (a reader too slow for its queue is disconnected).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "server/http_routes.h"
#include "server/service_core.h"

namespace tarvola::server {

struct NetworkContext {
  ServiceCore& core;
  const HttpRoutes& routes;
  CoreLimits limits;
  std::function<void(const std::string&)> log;
  // --log-level debug: one line per WebSocket connection that ends, saying why.
  bool logConnectionEnds = false;
  std::atomic<size_t> liveSessions{0};  // WebSocket sessions not yet ended (read by the loop that stops the service)
  // Where a connection can move: this loop's io_context, and every loop's context (this one
  // among them). Empty: connections stay where they are.
  boost::asio::io_context* ioc = nullptr;
  std::vector<NetworkContext*> loops;
  NetworkContext* loopOf(const ServiceCore& target) const {
    for (NetworkContext* loop : loops) {
      if (&loop->core == &target) return loop;
    }
    return nullptr;
  }
};

// Where the listener puts new connections: one event loop's io_context and its context.
struct LoopTarget {
  boost::asio::io_context& ioc;
  NetworkContext& context;
};

class Listener : public std::enable_shared_from_this<Listener> {
 public:
  // Accepts on ioc; new connections go to the loops in turn.
  Listener(boost::asio::io_context& ioc, std::vector<LoopTarget> loops);
  // Binds and listens; false with a reason on failure.
  bool listen(const boost::asio::ip::tcp::endpoint& endpoint, std::string* error);
  boost::asio::ip::tcp::endpoint localEndpoint() const;
  void start();
  void stop();

 private:
  void accept();

  std::vector<LoopTarget> loops_;
  size_t next_ = 0;
  boost::asio::ip::tcp::acceptor acceptor_;
};

}  // namespace tarvola::server
