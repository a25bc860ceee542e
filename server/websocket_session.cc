#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>

#include "server/websocket_session.h"

namespace tarvola::server {

namespace {

// A steady clock, so that changes to the wall clock cannot stretch or cut the limiter's waits.
int64_t steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The client's close reason for a log line: its own text, so nothing in it may end or forge a line.
std::string printable(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Works byte by byte: a line break becomes one '?', and a two-byte UTF-8 letter becomes two.
    if (c < 0x20 || c > 0x7e) c = '?';
  }
  return out;
}

}  // namespace

WebSocketSession::WebSocketSession(beast::tcp_stream stream, NetworkContext& context)
    : ws_(std::move(stream)),
      context_(&context),
      limiter_(context.limits.framesPerSecond, context.limits.burst) {
  beast::error_code ec;
  auto endpoint = beast::get_lowest_layer(ws_).socket().remote_endpoint(ec);
  peer_ = ec ? "unknown peer" : endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
}

WebSocketSession::~WebSocketSession() = default;

void WebSocketSession::run(http::request<http::string_body> request) {
  // The library times the handshake only; the idle time is kept by keepAlive().
  websocket::stream_base::timeout timeout{};
  timeout.handshake_timeout = std::chrono::seconds(30);
  timeout.idle_timeout = websocket::stream_base::none();
  timeout.keep_alive_pings = false;
  ws_.set_option(timeout);
  ws_.set_option(websocket::stream_base::decorator(
      [](websocket::response_type& response) { response.set(http::field::server, "tarvola-db"); }));
  ws_.read_message_max(context_->limits.maxFrameBytes);
  ws_.auto_fragment(false);
  // Pings, pongs and closes count as something received, as frames do.
  ws_.control_callback([this](websocket::frame_type, beast::string_view) { heard(); });
  ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
    if (ec) return self->finish("handshake failed: " + ec.message());  // it never reached the core
    self->id_ = self->context_->core.open(self, self->peer_);
    self->opened_ = true;
    ++self->context_->liveSessions;
    self->heard();
    self->startKeepAlive();
    self->read();
  });
}

void WebSocketSession::heard() {
  lastHeardMs_ = steadyMs();
  pinged_ = false;
}

void WebSocketSession::startKeepAlive() {
  if (context_->limits.idleTimeoutMs <= 0 || finished_) return;
  keepAlive_ = std::make_unique<boost::asio::steady_timer>(ws_.get_executor());
  keepAlive();
}

void WebSocketSession::keepAlive() {
  const int64_t idle = context_->limits.idleTimeoutMs, now = steadyMs();
  if (now - lastHeardMs_ >= idle) {
    return finish("idle timeout: nothing arrived for " + std::to_string(idle) + " ms");
  }
  if (now - lastHeardMs_ >= idle / 2 && !pinged_) {
    pinged_ = true;
    pingDue_ = true;
    if (!writing_) write();
  }
  const int64_t next = lastHeardMs_ + (pinged_ ? idle : idle / 2);
  keepAlive_->expires_after(std::chrono::milliseconds(std::max<int64_t>(1, next - now)));
  keepAlive_->async_wait([self = shared_from_this(), of = timersOf_.load()](beast::error_code ec) {
    if (ec || self->timersOf_.load() != of || self->finished_) return;
    self->keepAlive();
  });
}

void WebSocketSession::read() {
  if (finished_) return;
  int64_t wait = limiter_.take(steadyMs());
  if (wait > 0) {
    if (!pause_) pause_ = std::make_unique<boost::asio::steady_timer>(ws_.get_executor());
    pause_->expires_after(std::chrono::milliseconds(wait));
    pause_->async_wait([self = shared_from_this()](beast::error_code ec) {
      if (!ec) self->read();
    });
    return;
  }
  ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, size_t) { self->onRead(ec); });
}

void WebSocketSession::onRead(beast::error_code ec) {
  if (ec) {
    if (ec == websocket::error::message_too_big) {
      context_->log("closing " + peer_ + ": frame over the limit");
      return finish("frame over the limit (1009)");
    }
    if (closing_) return finish("closed by the service (" + std::to_string(closeCode_) + " " + closeReason_ + ")");
    if (ec == websocket::error::closed) {
      const auto& reason = ws_.reason();
      return finish("closed by the client (" + std::to_string(reason.code) +
                    (reason.reason.empty() ? "" : " " + printable(reason.reason.c_str())) + ")");
    }
    return finish("read failed: " + ec.message());
  }
  heard();
  if (ws_.got_text()) {
    auto data = buffer_.data();
    context_->core.receive(id_, std::string_view(static_cast<const char*>(data.data()), data.size()));
  } else {
    context_->core.receiveBinary(id_);
  }
  buffer_.consume(buffer_.size());
  // Between two frames, with no read in flight: the moment a connection can change loops.
  if (ServiceCore* to = context_->core.moveWanted(id_)) {
    if (NetworkContext* target = context_->loopOf(*to); target && moveTo(*target)) return;
  }
  read();
}

bool WebSocketSession::moveTo(NetworkContext& target) {
  if (writing_ || closing_ || finished_ || !target.ioc || &target == context_) return false;
  auto& socket = beast::get_lowest_layer(ws_).socket();
  beast::error_code ec;
  const auto protocol = socket.local_endpoint(ec).protocol();
  if (ec) return false;
  // The timers belong to this loop: their handlers, cancelled, may still run here and must
  // touch nothing (timersOf_). New ones are made on the target.
  ++timersOf_;
  keepAlive_.reset();
  pause_.reset();
  // The descriptor leaves this loop's reactor for the target's. Nothing is in flight on it: the
  // read has completed, no write is pending, and the library's own timer is off once open.
  const int fd = socket.release(ec);
  if (ec) {
    startKeepAlive();
    return false;
  }
  boost::asio::ip::tcp::socket moved(*target.ioc);
  moved.assign(protocol, fd, ec);
  if (ec) {
    ::close(fd);
    finish("could not move to another loop: " + ec.message());
    return true;
  }
  socket = std::move(moved);
  NetworkContext& from = *context_;
  context_ = &target;
  --from.liveSessions;
  ++target.liveSessions;
  // The session follows at one point of the commit order; only the target's loop writes to this
  // connection from now on (what the hand-over itself sends waits in the outbox and goes with
  // it), so nothing more of it runs on this one.
  from.core.moveSession(id_, target.core);
  boost::asio::post(*target.ioc, [self = shared_from_this()] {
    self->startKeepAlive();
    self->read();
  });
  return true;
}

void WebSocketSession::send(std::string frame) { sendFrame(OutgoingFrame(std::move(frame))); }

void WebSocketSession::sendFrame(OutgoingFrame frame) {
  if (finished_ || closing_) return;
  queuedBytes_ += frame.size();
  if (queuedBytes_ > context_->limits.maxOutgoingBytes) {
    context_->log("closing " + peer_ + ": outgoing queue full");
    // Keep only the frame being written; the rest can never be delivered in time.
    while (queue_.size() > (writing_ ? 1u : 0u)) {
      queuedBytes_ -= queue_.back().size();
      queue_.pop_back();
    }
    close(1008, "outgoing queue full");
    return;
  }
  queue_.push_back(std::move(frame));
  if (!writing_) write();
}

void WebSocketSession::close(uint16_t code, std::string reason) {
  if (finished_ || closing_) return;
  closing_ = true;
  closeCode_ = code;
  closeReason_ = std::move(reason);
  // With a write in progress nothing starts here: onWrite calls write() again, which sends the
  // close once the queue is empty.
  if (!writing_) write();
}

void WebSocketSession::write() {
  if (pingDue_ && !closing_) {
    pingDue_ = false;
    writing_ = true;
    pinging_ = true;
    ws_.async_ping({}, [self = shared_from_this()](beast::error_code ec) { self->onWrite(ec, 0); });
    return;
  }
  if (queue_.empty()) {
    if (!closing_) return;
    writing_ = true;
    ws_.async_close(websocket::close_reason(static_cast<websocket::close_code>(closeCode_), closeReason_), [self = shared_from_this()](beast::error_code) {
      // The handshake is over (or timed out): the connection has ended.
      self->writing_ = false;
      self->finish("closed by the service (" + std::to_string(self->closeCode_) + " " + self->closeReason_ + ")");
    });
    return;
  }
  writing_ = true;
  ws_.text(true);
  // The pieces go out as they are: a body shared with other connections is not copied.
  const OutgoingFrame& next = queue_.front();
  std::array<boost::asio::const_buffer, 3> pieces = {
      boost::asio::buffer(next.head), next.body ? boost::asio::buffer(*next.body) : boost::asio::const_buffer(),
      boost::asio::buffer(next.tail.data(), next.tail.size())};
  ws_.async_write(pieces,
                  [self = shared_from_this()](beast::error_code ec, size_t bytes) { self->onWrite(ec, bytes); });
}

void WebSocketSession::onWrite(beast::error_code ec, size_t) {
  const bool frame = !pinging_;
  writing_ = pinging_ = false;
  if (ec) return finish("write failed: " + ec.message());
  if (frame) {
    queuedBytes_ -= queue_.front().size();
    queue_.pop_front();
  }
  write();
}

void WebSocketSession::finish(const std::string& why) {
  if (finished_) return;
  finished_ = true;
  if (context_->logConnectionEnds) context_->log("connection " + peer_ + " ended: " + why);
  if (pause_) pause_->cancel();
  if (keepAlive_) keepAlive_->cancel();
  queue_.clear();
  if (opened_) {
    --context_->liveSessions;
    context_->core.close(id_);
  }
  beast::error_code ignored;
  beast::get_lowest_layer(ws_).socket().close(ignored);
}

}  // namespace tarvola::server
