/*
 * Accepts TCP connections on the io_context and hands each socket to an HttpSession that runs on
 * its own from there. listen() has to succeed before start(), which begins a chain: a finished
 * accept, failed or not, starts the next. stop() closes the acceptor, and the pending accept then
 * returns without renewing the chain.
 */
#include <boost/asio/strand.hpp>

#include "server/network.h"
#include "server/http_session.h"

namespace tarvola::server {

Listener::Listener(boost::asio::io_context& ioc, NetworkContext& context)
    : ioc_(ioc), context_(context), acceptor_(ioc) {}

// A step runs only if those before it succeeded, so error receives the first failure.
bool Listener::listen(const boost::asio::ip::tcp::endpoint& endpoint, std::string* error) {
  beast::error_code ec;
  acceptor_.open(endpoint.protocol(), ec);
  if (!ec) acceptor_.set_option(boost::asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(boost::asio::socket_base::max_listen_connections, ec);
  if (ec) *error = ec.message();
  return !ec;
}

boost::asio::ip::tcp::endpoint Listener::localEndpoint() const { return acceptor_.local_endpoint(); }

void Listener::start() { accept(); }

void Listener::stop() {
  beast::error_code ec;
  acceptor_.close(ec);
}

void Listener::accept() {
  // self keeps the listener alive while an accept is pending.
  acceptor_.async_accept(ioc_, [self = shared_from_this()](beast::error_code ec, boost::asio::ip::tcp::socket socket) {
    if (ec == boost::asio::error::operation_aborted || !self->acceptor_.is_open()) return;
    if (!ec) {
      socket.set_option(boost::asio::ip::tcp::no_delay(true), ec);
      std::make_shared<HttpSession>(std::move(socket), self->context_)->run();
    } else {
      // Out of descriptors and the like: keep accepting; the cause is logged once per failure.
      self->context_.log("accept: " + ec.message());
    }
    self->accept();
  });
}

}  // namespace tarvola::server
