#pragma once
// One HTTP connection of the network shell (network.h): answers the routes of http_routes.h, or
// hands the socket to a WebSocketSession on an upgrade request.
#include <memory>
#include <optional>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "server/network.h"

namespace tarvola::server {

namespace beast = boost::beast;
namespace http = beast::http;

// Reads HTTP requests on one connection: answers the routes, or hands over to a WebSocketSession.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(boost::asio::ip::tcp::socket socket, NetworkContext& context);
  void run();

 private:
  void read();
  void onRead(beast::error_code ec);
  void onWrite(beast::error_code ec, bool close);

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  NetworkContext& context_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::shared_ptr<http::response<http::string_body>> response_;
};

}  // namespace tarvola::server
