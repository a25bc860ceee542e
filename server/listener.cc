#include <boost/asio/post.hpp>

#include "server/network.h"
#include "server/http_session.h"

namespace tarvola::server {

Listener::Listener(boost::asio::io_context& ioc, std::vector<LoopTarget> loops)
    : loops_(std::move(loops)), acceptor_(ioc) {}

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
  LoopTarget& target = loops_[next_];
  acceptor_.async_accept(target.ioc, [self = shared_from_this(), &target](beast::error_code ec,
                                                                         boost::asio::ip::tcp::socket socket) {
    if (ec == boost::asio::error::operation_aborted || !self->acceptor_.is_open()) return;
    if (!ec) {
      socket.set_option(boost::asio::ip::tcp::no_delay(true), ec);
      self->next_ = (self->next_ + 1) % self->loops_.size();
      // The connection's socket belongs to its loop; it starts there, on that loop's thread.
      boost::asio::post(target.ioc, [socket = std::move(socket), &context = target.context]() mutable {
        std::make_shared<HttpSession>(std::move(socket), context)->run();
      });
    } else {
      // Out of descriptors and the like: keep accepting; the cause is logged once per failure.
      target.context.log("accept: " + ec.message());
    }
    self->accept();
  });
}

}  // namespace tarvola::server
