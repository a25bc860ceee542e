/*
 * Forwards bytes between loopback clients and a target port, with a switch that cuts the
 * connections. One thread runs the io_context and its handlers; drop(), restore() and the
 * destructor post their changes there and wait, so the pair set and the dropped flag need no lock.
 * An accepted client becomes a Pair, which connects to the target and then pumps both ways until
 * one side fails.
 */
#include "tests/remote_tcp_proxy.h"

#include <array>
#include <future>
#include <set>
#include <thread>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

namespace tarvola {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

namespace {

// One forwarded connection: two sockets, a pump in each direction.
struct Pair : std::enable_shared_from_this<Pair> {
  explicit Pair(asio::io_context& io, tcp::socket client) : client(std::move(client)), server(io) {}
  tcp::socket client;
  tcp::socket server;
  std::array<char, 16384> up{};
  std::array<char, 16384> down{};

  // Both pumps and drop() can reach this for the same pair, so errors from repeated calls are
  // ignored. Closing both sockets also ends the opposite pump, whose pending operation completes
  // with an error.
  void close() {
    error_code ignored;
    client.shutdown(tcp::socket::shutdown_both, ignored);
    server.shutdown(tcp::socket::shutdown_both, ignored);
    client.close(ignored);
    server.close(ignored);
  }
};

// Reads one chunk, writes all of it, then starts over, so the buffer is not refilled while a write
// still uses it. The captured pair keeps the referenced sockets and buffer alive. End of stream
// counts as an error and closes both directions.
void pump(const std::shared_ptr<Pair>& pair, tcp::socket& from, tcp::socket& to, std::array<char, 16384>& buffer) {
  from.async_read_some(asio::buffer(buffer), [pair, &from, &to, &buffer](error_code ec, size_t n) {
    if (ec) return pair->close();
    asio::async_write(to, asio::buffer(buffer.data(), n), [pair, &from, &to, &buffer](error_code ec, size_t) {
      if (ec) return pair->close();
      pump(pair, from, to, buffer);
    });
  });
}

}  // namespace

struct TcpProxy::Impl : std::enable_shared_from_this<Impl> {
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::thread thread;
  uint16_t port = 0;
  uint16_t target = 0;
  bool dropped = false;
  std::set<std::shared_ptr<Pair>> pairs;

  void accept() {
    acceptor.async_accept([self = shared_from_this()](error_code ec, tcp::socket socket) {
      if (ec) return;
      auto pair = std::make_shared<Pair>(self->io, std::move(socket));
      if (self->dropped) {
        pair->close();
      } else {
        // Stored before connecting, so drop() can also cancel a connection attempt under way.
        self->pairs.insert(pair);
        pair->server.async_connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), self->target),
                                   [pair](error_code ec) {
                                     if (ec) return pair->close();
                                     pump(pair, pair->client, pair->server, pair->up);
                                     pump(pair, pair->server, pair->client, pair->down);
                                   });
      }
      self->accept();
    });
  }

  // Blocks until fn has run on the io thread, which lets the posted lambda capture locals by
  // reference. Calling it from a handler would deadlock.
  template <typename Fn>
  void runOnThread(Fn fn) {
    std::promise<void> done;
    asio::post(io, [&] {
      fn();
      done.set_value();
    });
    done.get_future().wait();
  }
};

TcpProxy::TcpProxy(uint16_t targetPort) : impl_(std::make_shared<Impl>()) {
  impl_->target = targetPort;
  tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
  impl_->acceptor.open(endpoint.protocol());
  impl_->acceptor.bind(endpoint);
  impl_->acceptor.listen();
  impl_->port = impl_->acceptor.local_endpoint().port();
  // Queued before the thread starts, because run() returns at once when it has no work.
  impl_->accept();
  impl_->thread = std::thread([impl = impl_] { impl->io.run(); });
}

TcpProxy::~TcpProxy() {
  // With the acceptor and pairs closed, run() runs out of work and join() can return.
  impl_->runOnThread([impl = impl_.get()] {
    error_code ignored;
    impl->acceptor.close(ignored);
    for (auto& pair : impl->pairs) pair->close();
    impl->pairs.clear();
  });
  impl_->thread.join();
}

uint16_t TcpProxy::port() const { return impl_->port; }

void TcpProxy::drop() {
  impl_->runOnThread([impl = impl_.get()] {
    impl->dropped = true;
    for (auto& pair : impl->pairs) pair->close();
    impl->pairs.clear();
  });
}

void TcpProxy::restore() {
  impl_->runOnThread([impl = impl_.get()] { impl->dropped = false; });
}

}  // namespace tarvola
