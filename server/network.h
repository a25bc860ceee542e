#pragma once
// The network shell around ServiceCore: one TCP listener whose connections speak HTTP (the routes
// of http_routes.h) or, after an upgrade, the WebSocket protocol of docs/protocol.md. Everything runs
// on one io_context thread, the same thread as the core, so a session calls the core directly.
//
// Shape: Listener accepts; HttpSession reads requests and answers them or hands the socket to a
// WebSocketSession; a WebSocketSession has one write in flight and a queue behind it, capped in
// bytes (a reader too slow for its queue is disconnected).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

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
  size_t liveSessions = 0;  // WebSocket sessions not yet ended
};

class Listener : public std::enable_shared_from_this<Listener> {
 public:
  Listener(boost::asio::io_context& ioc, NetworkContext& context);
  // Binds and listens; false with a reason on failure.
  bool listen(const boost::asio::ip::tcp::endpoint& endpoint, std::string* error);
  boost::asio::ip::tcp::endpoint localEndpoint() const;
  void start();
  void stop();

 private:
  void accept();

  boost::asio::io_context& ioc_;
  NetworkContext& context_;
  boost::asio::ip::tcp::acceptor acceptor_;
};

}  // namespace tarvola::server
