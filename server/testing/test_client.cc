#include "server/testing/test_client.h"

#include <stdexcept>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

namespace tarvola::server::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

struct TestClient::Impl {
  asio::io_context ioc;
  websocket::stream<tcp::socket> ws{ioc};
  beast::flat_buffer buffer;
  bool open = false;
};

TestClient::TestClient(uint16_t port) : impl_(std::make_unique<Impl>()) {
  tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
  impl_->ws.next_layer().connect(endpoint);
  impl_->ws.read_message_max(64 << 20);
  impl_->ws.handshake("127.0.0.1:" + std::to_string(port), "/");
  impl_->open = true;
}

TestClient::~TestClient() {
  if (impl_->open) {
    beast::error_code ec;
    impl_->ws.next_layer().close(ec);
  }
}

bool TestClient::isOpen() const { return impl_->open; }

void TestClient::sendText(const std::string& text) {
  if (!impl_->open) return;
  beast::error_code ec;
  impl_->ws.text(true);
  impl_->ws.write(asio::buffer(text), ec);
}

std::optional<nlohmann::json> TestClient::next(std::chrono::milliseconds wait) {
  if (!events_.empty()) {
    Json front = std::move(events_.front());
    events_.pop_front();
    return front;
  }
  if (!impl_->open) return std::nullopt;
  bool done = false;
  beast::error_code result;
  impl_->ws.async_read(impl_->buffer, [&](beast::error_code ec, size_t) {
    done = true;
    result = ec;
  });
  impl_->ioc.restart();
  impl_->ioc.run_for(wait);
  if (!done) {
    // Timed out: drop the connection (a pending read cannot be abandoned and resumed).
    beast::error_code ec;
    impl_->ws.next_layer().close(ec);
    impl_->ioc.restart();
    impl_->ioc.run();
    impl_->open = false;
    return std::nullopt;
  }
  if (result) {
    impl_->open = false;
    // The close frame may have come even when the reply to it could not be sent any more.
    if (impl_->ws.reason().code != websocket::close_code::none) closeCode_ = impl_->ws.reason().code;
    return std::nullopt;
  }
  std::string text = beast::buffers_to_string(impl_->buffer.data());
  impl_->buffer.consume(impl_->buffer.size());
  return Json::parse(text);
}

nlohmann::json TestClient::request(Json frame) {
  uint64_t id = nextId_++;
  frame["id"] = id;
  send(frame);
  std::deque<Json> seen;
  while (auto reply = next()) {
    if ((reply->value("op", "") == "ack" || reply->value("op", "") == "error") && (*reply)["id"] == id) {
      for (auto it = seen.rbegin(); it != seen.rend(); ++it) events_.push_front(std::move(*it));
      return *reply;
    }
    seen.push_back(std::move(*reply));
  }
  for (auto& e : seen) events_.push_back(std::move(e));
  return nullptr;
}

std::string TestClient::helloAndSignIn(const std::string& credential) {
  Json hello = request({{"op", "hello"}, {"v", 1}});
  if (hello.value("op", "") != "ack") throw std::runtime_error("hello refused: " + hello.dump());
  Json signIn = {{"op", "signIn"}};
  if (!credential.empty()) signIn["credential"] = credential;
  Json reply = request(signIn);
  if (reply.value("op", "") != "ack") throw std::runtime_error("sign-in refused: " + reply.dump());
  return credential.empty() ? reply["credential"].get<std::string>() : credential;
}

void TestClient::dropConnection() {
  beast::error_code ec;
  impl_->ws.next_layer().shutdown(tcp::socket::shutdown_both, ec);
  impl_->ws.next_layer().close(ec);
  impl_->open = false;
}

std::pair<unsigned, std::string> httpGet(uint16_t port, const std::string& target) {
  namespace http = beast::http;
  asio::io_context ioc;
  tcp::socket socket(ioc);
  socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  http::request<http::empty_body> request(http::verb::get, target, 11);
  request.set(http::field::host, "127.0.0.1");
  http::write(socket, request);
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.body_limit(128 << 20);
  http::read(socket, buffer, parser);
  return {parser.get().result_int(), parser.get().body()};
}

}  // namespace tarvola::server::testing
