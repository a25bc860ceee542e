/*
 * Wraps the blocking protocol client for tests and adds a one-shot HTTP GET. Frames that arrive
 * while a request waits for its reply go to the events() backlog, which next() drains before it
 * reads the socket, so arrival order is kept. Failed connections and refused sign-ins throw.
 */
#include "server/testing/test_client.h"

#include <stdexcept>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

namespace tarvola::server::testing {

TestClient::TestClient(uint16_t port) {
  // 64 << 20 is 64 MiB; it is set before connecting so that it covers the first frame too.
  client_.setMaxMessageBytes(64 << 20);
  std::string error;
  if (!client_.connect({"127.0.0.1", std::to_string(port), "/"}, &error)) throw std::runtime_error(error);
}

// Vanishes rather than closing: the tests say when a client closes politely.
TestClient::~TestClient() { client_.dropConnection(); }

void TestClient::sendText(const std::string& text) { client_.sendText(text); }

std::optional<nlohmann::json> TestClient::next(std::chrono::milliseconds wait) {
  if (!events().empty()) {
    Json front = std::move(events().front());
    events().pop_front();
    return front;
  }
  std::optional<std::string> text = client_.receiveText(wait);
  // An empty result covers both a timeout and a closed connection; a frame that is not JSON throws
  // from parse.
  if (!text) return std::nullopt;
  return Json::parse(*text);
}

nlohmann::json TestClient::request(Json frame) {
  std::optional<Json> reply = client_.request(std::move(frame));
  // No reply becomes a JSON null, which a caller can tell from an ack or error object.
  return reply ? *reply : Json(nullptr);
}

std::string TestClient::helloAndSignIn(const std::string& credential) {
  Json hello = request({{"op", "hello"}, {"v", 1}});
  if (hello.value("op", "") != "ack") throw std::runtime_error("hello refused: " + hello.dump());
  Json signIn = {{"op", "signIn"}};
  // Without a credential the field is left out altogether, and the one in the reply is returned;
  // otherwise the caller's own comes back.
  if (!credential.empty()) signIn["credential"] = credential;
  Json reply = request(signIn);
  if (reply.value("op", "") != "ack") throw std::runtime_error("sign-in refused: " + reply.dump());
  return credential.empty() ? reply["credential"].get<std::string>() : credential;
}

void TestClient::dropConnection() { client_.dropConnection(); }

std::pair<unsigned, std::string> httpGet(uint16_t port, const std::string& target) {
  namespace asio = boost::asio;
  namespace beast = boost::beast;
  namespace http = beast::http;
  using tcp = asio::ip::tcp;
  asio::io_context ioc;
  tcp::socket socket(ioc);
  socket.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  // 11 is Beast's notation for HTTP/1.1.
  http::request<http::empty_body> request(http::verb::get, target, 11);
  request.set(http::field::host, "127.0.0.1");
  http::write(socket, request);
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  // Raises Beast's default body limit to 128 MiB; a longer body makes the read throw.
  parser.body_limit(128 << 20);
  http::read(socket, buffer, parser);
  return {parser.get().result_int(), parser.get().body()};
}

}  // namespace tarvola::server::testing
