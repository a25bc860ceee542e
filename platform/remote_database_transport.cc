/*
 * Drives one WebSocket through resolve, connect, handshake and a read loop, as callbacks on a
 * single io_context thread, so the connection state needs no lock. Public calls post their work to
 * that thread. A failed attempt and a lost session both end in scheduleRetry, which leads back to
 * connect. Callbacks compare the stream or session they were started for with the current one and
 * drop results that are out of date.
 */
#include "platform/remote_database_transport.h"

#include <algorithm>
#include <deque>
#include <random>
#include <thread>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

namespace tarvola {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

struct RemoteTransport::Impl : std::enable_shared_from_this<Impl> {
  using Stream = websocket::stream<beast::tcp_stream>;

  Impl(RemoteTransportOptions o, Handlers h)
      : options(std::move(o)), handlers(std::move(h)), resolver(io), retryTimer(io),
        work(asio::make_work_guard(io)), random(std::random_device{}()) {}

  RemoteTransportOptions options;
  Handlers handlers;
  asio::io_context io;
  tcp::resolver resolver;
  asio::steady_timer retryTimer;
  // Keeps io.run() from returning while nothing is pending; the destructor releases it.
  asio::executor_work_guard<asio::io_context::executor_type> work;
  std::thread thread;
  std::mt19937 random;

  // Network thread only.
  std::shared_ptr<Stream> ws;
  uint64_t session = 0;  // the open session; 0 while not open
  // Counts up and is not reset, so a session number is not reused after a reconnect.
  uint64_t lastSession = 0;
  int failures = 0;
  bool stopping = false;
  std::deque<std::string> outgoing;
  bool writing = false;
  beast::flat_buffer buffer;

  void connect() {
    if (stopping) return;
    auto self = shared_from_this();
    auto stream = std::make_shared<Stream>(io);
    ws = stream;
    resolver.async_resolve(options.host, options.port,
                           [self, stream](beast::error_code ec, tcp::resolver::results_type results) {
                             if (ec || self->ws != stream) return self->attemptFailed(stream);
                             auto& layer = beast::get_lowest_layer(*stream);
                             // The deadline starts after name resolution and is not renewed before
                             // the handshake, so TCP connect and handshake share it.
                             layer.expires_after(std::chrono::milliseconds(self->options.connectTimeoutMs));
                             layer.async_connect(results, [self, stream](beast::error_code ec,
                                                                         const tcp::endpoint&) {
                               if (ec || self->ws != stream) return self->attemptFailed(stream);
                               self->handshake(stream);
                             });
                           });
  }

  void handshake(const std::shared_ptr<Stream>& stream) {
    auto self = shared_from_this();
    beast::get_lowest_layer(*stream).socket().set_option(tcp::no_delay(true));
    stream->read_message_max(options.maxFrameBytes);
    stream->async_handshake(options.host + ":" + options.port, options.target, [self, stream](beast::error_code ec) {
      if (ec || self->ws != stream) return self->attemptFailed(stream);
      // The WebSocket layer has its own timeouts from here on; the deadline set in connect() would
      // otherwise cut off the open session.
      beast::get_lowest_layer(*stream).expires_never();
      websocket::stream_base::timeout timeouts{};
      timeouts.handshake_timeout = std::chrono::milliseconds(self->options.connectTimeoutMs);
      timeouts.idle_timeout = std::chrono::milliseconds(self->options.idleTimeoutMs);
      timeouts.keep_alive_pings = true;
      stream->set_option(timeouts);
      stream->text(true);
      self->failures = 0;
      self->session = ++self->lastSession;
      self->outgoing.clear();
      self->writing = false;
      self->buffer.clear();
      // The owner hears opened before the first read starts, so no frame can come ahead of it.
      if (self->handlers.opened) self->handlers.opened(self->session);
      self->read(stream, self->session);
    });
  }

  void read(const std::shared_ptr<Stream>& stream, uint64_t s) {
    auto self = shared_from_this();
    stream->async_read(buffer, [self, stream, s](beast::error_code ec, size_t) {
      if (self->session != s) return;
      if (ec) return self->lost(s);
      std::string text = beast::buffers_to_string(self->buffer.data());
      self->buffer.consume(self->buffer.size());
      if (stream->got_text() && self->handlers.frame) self->handlers.frame(s, std::move(text));
      // The frame handler has returned and the buffer is empty by now, so one read at a time is
      // pending.
      if (self->session == s) self->read(stream, s);
    });
  }

  void enqueue(uint64_t s, std::string frame) {
    if (s != session || !ws) return;
    outgoing.push_back(std::move(frame));
    // A WebSocket stream allows one write at a time; while one runs, the frame waits in the queue
    // and the completion picks it up.
    if (!writing) writeNext(ws, s);
  }

  void writeNext(const std::shared_ptr<Stream>& stream, uint64_t s) {
    if (outgoing.empty() || session != s) {
      writing = false;
      return;
    }
    writing = true;
    auto self = shared_from_this();
    // asio::buffer refers to the string without copying it, so the frame stays at the front of the
    // queue until the write completes. Adding to the back of a deque does not move it.
    stream->async_write(asio::buffer(outgoing.front()), [self, stream, s](beast::error_code ec, size_t) {
      if (self->session != s) return;
      if (ec) return self->lost(s);
      self->outgoing.pop_front();
      self->writeNext(stream, s);
    });
  }

  // The open session ended: tell the owner, drop the socket, schedule the next attempt.
  void lost(uint64_t s) {
    if (session != s) return;
    // Cleared first, so the read and write callbacks that fail because of the closing find another
    // session and return, and closed is reported once.
    session = 0;
    outgoing.clear();
    writing = false;
    closeSocket();
    if (handlers.closed) handlers.closed(s);
    scheduleRetry();
  }

  void attemptFailed(const std::shared_ptr<Stream>& stream) {
    // closeSocket() resets ws, so a late callback of an abandoned attempt stops here and does not
    // schedule a second retry.
    if (ws != stream || stopping) return;
    closeSocket();
    if (handlers.attemptFailed) handlers.attemptFailed();
    scheduleRetry();
  }

  void closeSocket() {
    if (!ws) return;
    beast::error_code ignored;
    beast::get_lowest_layer(*ws).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(*ws).socket().close(ignored);
    ws.reset();
  }

  // Exponential backoff with "equal jitter": half the delay fixed, half random, so that many
  // clients cut off at once do not come back in lockstep.
  void scheduleRetry() {
    if (stopping) return;
    int64_t delay = options.backoffMinMs;
    // With the default options and three failures the delay goes 250, 500, 1000, 2000, and the
    // wait is then between 1000 and 2000 ms. The loop stops at the maximum, so a long outage
    // cannot overflow the value.
    for (int i = 0; i < failures && delay < options.backoffMaxMs; ++i) delay *= 2;
    delay = std::min(delay, options.backoffMaxMs);
    ++failures;
    std::uniform_int_distribution<int64_t> jitter(0, delay / 2);
    delay = delay - delay / 2 + jitter(random);
    retryTimer.expires_after(std::chrono::milliseconds(delay));
    auto self = shared_from_this();
    retryTimer.async_wait([self](beast::error_code ec) {
      if (!ec) self->connect();
    });
  }
};

RemoteTransport::RemoteTransport(RemoteTransportOptions options, Handlers handlers)
    : impl_(std::make_shared<Impl>(std::move(options), std::move(handlers))) {}

RemoteTransport::~RemoteTransport() {
  auto impl = impl_;
  // Shutdown runs on the network thread, like the other uses of this state. With stopping set and
  // session 0, cancelled callbacks neither retry nor call a handler, and run() returns once they
  // have drained.
  asio::post(impl->io, [impl] {
    impl->stopping = true;
    impl->session = 0;
    impl->retryTimer.cancel();
    impl->resolver.cancel();
    impl->closeSocket();
    impl->work.reset();
  });
  if (impl->thread.joinable()) {
    impl->thread.join();
  } else {
    // The transport was not started, so the posted work is run here. Those closures hold impl,
    // which owns the queue they sit in, and would otherwise keep it alive.
    impl->io.restart();
    impl->io.run();
  }
}

void RemoteTransport::start() {
  if (impl_->thread.joinable()) return;
  auto impl = impl_;
  asio::post(impl->io, [impl] { impl->connect(); });
  impl->thread = std::thread([impl] { impl->io.run(); });
}

void RemoteTransport::send(uint64_t session, std::string frame) {
  auto impl = impl_;
  asio::post(impl->io, [impl, session, frame = std::move(frame)]() mutable { impl->enqueue(session, std::move(frame)); });
}

void RemoteTransport::reconnect() {
  auto impl = impl_;
  asio::post(impl->io, [impl] {
    // With no open session an attempt or a retry is already under way, so nothing is done.
    if (impl->session) impl->lost(impl->session);
  });
}

}  // namespace tarvola
