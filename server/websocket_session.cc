/*
 * Carries one WebSocket connection between the network and the service core. After the handshake a
 * rate-limited loop reads one message at a time and hands it to the core, while outgoing frames
 * wait in a queue that is written one by one. A close requested by the service goes out after the
 * frames still queued, and finish() ends the session once, whichever path gets there first. Each
 * pending operation holds a shared pointer to the session, which keeps it alive until its handler
 * has run.
 */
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
      context_(context),
      limiter_(context.limits.framesPerSecond, context.limits.burst),
      pause_(ws_.get_executor()) {
  // The peer may already be gone, so the lookup takes an error code instead of throwing.
  beast::error_code ec;
  auto endpoint = beast::get_lowest_layer(ws_).socket().remote_endpoint(ec);
  peer_ = ec ? "unknown peer" : endpoint.address().to_string() + ":" + std::to_string(endpoint.port());
}

WebSocketSession::~WebSocketSession() = default;

void WebSocketSession::run(http::request<http::string_body> request) {
  // Beast's own keep-alive: a ping after half the idle time without traffic, and the connection
  // is dropped when nothing at all arrived for the whole idle time.
  websocket::stream_base::timeout timeout{};
  timeout.handshake_timeout = std::chrono::seconds(30);
  timeout.idle_timeout = std::chrono::milliseconds(context_.limits.idleTimeoutMs);
  timeout.keep_alive_pings = true;
  ws_.set_option(timeout);
  ws_.set_option(websocket::stream_base::decorator(
      [](websocket::response_type& response) { response.set(http::field::server, "tarvola-db"); }));
  // A longer message fails the read with message_too_big, which onRead reports separately.
  ws_.read_message_max(context_.limits.maxFrameBytes);
  ws_.auto_fragment(false);
  ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
    if (ec) return self->finish("handshake failed: " + ec.message());  // it never reached the core
    self->id_ = self->context_.core.open(self, self->peer_);
    // finish() tells the core and lowers liveSessions only when this is set, so a failed handshake
    // leaves both alone.
    self->opened_ = true;
    ++self->context_.liveSessions;
    self->read();
  });
}

void WebSocketSession::read() {
  // A pause that had already expired when finish() cancelled it still arrives here without an
  // error.
  if (finished_) return;
  // take() gives the milliseconds to wait, 0 meaning read now. During a pause no read is pending,
  // so a client that sends too fast is held back by TCP rather than losing frames; read() then
  // asks the limiter again.
  int64_t wait = limiter_.take(steadyMs());
  if (wait > 0) {
    pause_.expires_after(std::chrono::milliseconds(wait));
    pause_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (!ec) self->read();
    });
    return;
  }
  ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, size_t) { self->onRead(ec); });
}

void WebSocketSession::onRead(beast::error_code ec) {
  if (ec) {
    if (ec == websocket::error::message_too_big) {
      context_.log("closing " + peer_ + ": frame over the limit");
      return finish("frame over the limit (1009)");
    }
    // Once the service has begun closing, the pending read fails as a consequence, so this comes
    // before the client-close and timeout cases to log the real cause.
    if (closing_) return finish("closed by the service (" + std::to_string(closeCode_) + " " + closeReason_ + ")");
    if (ec == websocket::error::closed) {
      const auto& reason = ws_.reason();
      return finish("closed by the client (" + std::to_string(reason.code) +
                    (reason.reason.empty() ? "" : " " + printable(reason.reason.c_str())) + ")");
    }
    if (ec == beast::error::timeout) return finish("idle timeout: nothing arrived for " +
                                                   std::to_string(context_.limits.idleTimeoutMs) + " ms");
    return finish("read failed: " + ec.message());
  }
  if (ws_.got_text()) {
    auto data = buffer_.data();
    // The view points into buffer_, so the bytes may be consumed only after the core has returned.
    context_.core.receive(id_, std::string_view(static_cast<const char*>(data.data()), data.size()));
  } else {
    context_.core.receiveBinary(id_);
  }
  buffer_.consume(buffer_.size());
  read();
}

void WebSocketSession::send(std::string frame) { sendFrame(OutgoingFrame(std::move(frame))); }

void WebSocketSession::sendFrame(OutgoingFrame frame) {
  if (finished_ || closing_) return;
  // The new frame is counted before the check: with a limit of 100 and 80 queued, a frame of 30
  // makes 110 and is refused, while one of 20 still fits.
  queuedBytes_ += frame.size();
  if (queuedBytes_ > context_.limits.maxOutgoingBytes) {
    context_.log("closing " + peer_ + ": outgoing queue full");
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
  if (queue_.empty()) {
    if (!closing_) return;
    // Stays set during the close handshake, so no second write or close can start beside it.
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
  // Head, body and tail go out as one message. The buffers only refer to the queued frame, which
  // therefore stays at the front until onWrite removes it.
  std::array<boost::asio::const_buffer, 3> pieces = {
      boost::asio::buffer(next.head), next.body ? boost::asio::buffer(*next.body) : boost::asio::const_buffer(),
      boost::asio::buffer(next.tail.data(), next.tail.size())};
  ws_.async_write(pieces,
                  [self = shared_from_this()](beast::error_code ec, size_t bytes) { self->onWrite(ec, bytes); });
}

void WebSocketSession::onWrite(beast::error_code ec, size_t) {
  writing_ = false;
  if (ec) return finish("write failed: " + ec.message());
  queuedBytes_ -= queue_.front().size();
  queue_.pop_front();
  // Goes on with the next frame, or with the close if one is waiting; otherwise the loop rests
  // until sendFrame or close starts it.
  write();
}

void WebSocketSession::finish(const std::string& why) {
  if (finished_) return;
  // Set before anything else, so that calls made back into the session while the core is closing
  // it do nothing.
  finished_ = true;
  if (context_.logConnectionEnds) context_.log("connection " + peer_ + " ended: " + why);
  pause_.cancel();
  queue_.clear();
  if (opened_) {
    --context_.liveSessions;
    context_.core.close(id_);
  }
  beast::error_code ignored;
  // Closing the socket aborts operations still pending; their handlers run with an error and
  // release their hold on the session.
  beast::get_lowest_layer(ws_).socket().close(ignored);
}

}  // namespace tarvola::server
