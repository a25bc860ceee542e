/*
 * Runs one connection as a loop of asynchronous steps: read() starts a request, onRead() asks the
 * routes for a reply and writes it, and onWrite() either closes or calls read() again. An upgrade
 * request leaves the loop, as the stream moves to a WebSocketSession. Each handler holds a
 * shared_ptr to the session, so run() needs the object to be owned by one already.
 */
#include "server/http_session.h"

#include "server/websocket_session.h"

namespace tarvola::server {

namespace {
constexpr auto kHttpTimeout = std::chrono::seconds(30);
constexpr size_t kMaxHttpBody = 8 * 1024;  // the routes take no bodies
}  // namespace

HttpSession::HttpSession(boost::asio::ip::tcp::socket socket, NetworkContext& context)
    : stream_(std::move(socket)), context_(context) {}

void HttpSession::run() { read(); }

void HttpSession::read() {
  // A Beast parser takes one message only, so each request gets a new one; buffer_ stays, as it
  // may already hold the start of the next.
  parser_.emplace();
  parser_->body_limit(kMaxHttpBody);
  parser_->header_limit(16 * 1024);
  stream_.expires_after(kHttpTimeout);
  http::async_read(stream_, buffer_, *parser_,
                   [self = shared_from_this()](beast::error_code ec, size_t) { self->onRead(ec); });
}

void HttpSession::onRead(beast::error_code ec) {
  if (ec) {
    beast::error_code ignored;
    stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
    return;
  }
  if (websocket::is_upgrade(parser_->get())) {
    stream_.expires_never();
    std::make_shared<WebSocketSession>(std::move(stream_), context_)->run(parser_->release());
    return;
  }
  const auto& request = parser_->get();
  HttpReply reply = context_.routes.answer(std::string(request.method_string()), std::string(request.target()));
  response_ = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(reply.status),
                                                                  request.version());
  response_->set(http::field::server, "tarvola-db");
  response_->set(http::field::content_type, reply.contentType);
  response_->set(http::field::cache_control, "no-store");
  response_->keep_alive(request.keep_alive());
  if (request.method() != http::verb::head) response_->body() = *reply.body;
  // HEAD announces the length a GET would have, with no body sent.
  response_->content_length(reply.body->size());
  bool close = response_->need_eof();
  http::async_write(stream_, *response_, [self = shared_from_this(), close](beast::error_code ec, size_t) {
    self->onWrite(ec, close);
  });
}

void HttpSession::onWrite(beast::error_code ec, bool close) {
  if (ec || close) {
    beast::error_code ignored;
    stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
    return;
  }
  // Freed only now: async_write reads the response until its handler runs.
  response_.reset();
  read();
}

}  // namespace tarvola::server
