#include "tools/tarvola-admin/admin_client.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

namespace tarvola::admin {

namespace beast = boost::beast;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

bool parseServerUrl(const std::string& url, ServerAddress* out, std::string* error) {
  const std::string scheme = "ws://";
  if (url.rfind(scheme, 0) != 0) {
    *error = "--server must start with ws://";
    return false;
  }
  std::string rest = url.substr(scheme.size());
  if (!rest.empty() && rest.back() == '/') rest.pop_back();
  const size_t colon = rest.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == rest.size() ||
      rest.find('/') != std::string::npos) {
    *error = "--server must be ws://HOST:PORT";
    return false;
  }
  out->host = rest.substr(0, colon);
  out->port = rest.substr(colon + 1);
  for (char c : out->port) {
    if (c < '0' || c > '9') {
      *error = "--server: the port must be a number";
      return false;
    }
  }
  return true;
}

struct AdminClient::Impl {
  asio::io_context io;
  beast::websocket::stream<tcp::socket> ws{io};
  std::chrono::milliseconds timeout;
};

AdminClient::AdminClient(std::chrono::milliseconds timeout) : impl_(std::make_unique<Impl>()) {
  impl_->timeout = timeout;
}

AdminClient::~AdminClient() {
  beast::error_code ignored;
  if (impl_->ws.is_open()) impl_->ws.close(beast::websocket::close_code::normal, ignored);
}

bool AdminClient::connect(const ServerAddress& address, std::string* error) {
  try {
    tcp::resolver resolver(impl_->io);
    auto endpoints = resolver.resolve(address.host, address.port);
    asio::connect(impl_->ws.next_layer(), endpoints);
    // Blocking reads and writes give up after the timeout instead of waiting for ever.
    timeval tv{};
    tv.tv_sec = long(impl_->timeout.count() / 1000);
    tv.tv_usec = long((impl_->timeout.count() % 1000) * 1000);
    const int fd = impl_->ws.next_layer().native_handle();
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    impl_->ws.text(true);
    impl_->ws.handshake(address.host + ":" + address.port, "/");
  } catch (const std::exception& e) {
    *error = std::string("cannot connect: ") + e.what();
    return false;
  }
  ServiceError refused;
  auto hello = request({{"op", "hello"}, {"v", 1}, {"client", "tarvola-admin"}}, &refused);
  if (!hello) {
    *error = "hello refused: " + refused.code + " " + refused.message;
    return false;
  }
  if (hello->contains("limits") && (*hello)["limits"].value("maxFrameBytes", 0) > 0) {
    maxFrameBytes_ = size_t((*hello)["limits"]["maxFrameBytes"].get<int64_t>());
  }
  return true;
}

bool AdminClient::presentOperator(const std::string& credential, ServiceError* error) {
  auto ack = request({{"op", "operator"}, {"credential", credential}}, error);
  if (!ack) return false;
  if (!ack->value("operator", false)) {
    *error = {"auth_failed", "the service did not grant operator rights"};
    return false;
  }
  return true;
}

std::optional<nlohmann::json> AdminClient::request(nlohmann::json frame, ServiceError* error) {
  const int64_t id = nextId_++;
  frame["id"] = id;
  try {
    impl_->ws.write(asio::buffer(frame.dump()));
    // Event frames (value, delta, children) may come first; a bounded number is skipped.
    for (int skipped = 0; skipped < 100000; ++skipped) {
      beast::flat_buffer buffer;
      impl_->ws.read(buffer);
      nlohmann::json reply = nlohmann::json::parse(beast::buffers_to_string(buffer.data()), nullptr, false);
      if (!reply.is_object()) continue;
      if (!reply.contains("id") || reply["id"] != id) continue;
      if (reply.value("op", "") == "ack") return reply;
      *error = {reply.value("code", "error"), reply.value("message", "")};
      return std::nullopt;
    }
    *error = {"no_reply", "too many frames without the reply"};
  } catch (const std::exception& e) {
    *error = {"connection", e.what()};
  }
  return std::nullopt;
}

}  // namespace tarvola::admin
