#include "net/protocol_client.h"

#include <netdb.h>
#include <sys/socket.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

namespace tarvola::net {

namespace beast = boost::beast;
namespace asio = boost::asio;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// Frames awaited for one reply before the client gives up on it.
constexpr int kMaxFramesBeforeReply = 100000;

// Looks a host name up with the system's resolver within timeout. getaddrinfo cannot be cancelled,
// and Asio's resolver waits for it when destroyed, so the lookup runs on a thread of its own that
// is left behind when it takes too long: the caller reports the timeout and goes on meanwhile.
bool lookUpHost(const std::string& host, const std::string& port, std::chrono::milliseconds timeout,
                std::vector<tcp::endpoint>* out, std::string* error) {
  struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    int status = 0;
    std::vector<tcp::endpoint> endpoints;
  };
  auto lookup = std::make_shared<Lookup>();
  std::thread([lookup, host, port] {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;  // only the address families this host can use, as Asio resolves
    addrinfo* found = nullptr;
    const int status = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
    std::vector<tcp::endpoint> endpoints;
    for (addrinfo* a = found; status == 0 && a; a = a->ai_next) {
      tcp::endpoint endpoint;
      if (a->ai_addrlen > endpoint.capacity()) continue;
      std::memcpy(endpoint.data(), a->ai_addr, a->ai_addrlen);
      endpoint.resize(a->ai_addrlen);
      endpoints.push_back(endpoint);
    }
    if (found) freeaddrinfo(found);
    std::lock_guard lock(lookup->mutex);
    lookup->status = status;
    lookup->endpoints = std::move(endpoints);
    lookup->finished = true;
    lookup->done.notify_all();
  }).detach();
  std::unique_lock lock(lookup->mutex);
  if (!lookup->done.wait_for(lock, timeout, [&] { return lookup->finished; })) {
    *error = "no answer from the resolver within " + std::to_string(timeout.count()) + " ms";
    return false;
  }
  if (lookup->status != 0) {
    *error = gai_strerror(lookup->status);
    return false;
  }
  if (lookup->endpoints.empty()) {
    *error = "no address";
    return false;
  }
  *out = std::move(lookup->endpoints);
  return true;
}

std::string noAnswerWithin(std::chrono::milliseconds wait) {
  return "no answer within " + std::to_string(wait.count()) + " ms";
}

}  // namespace

struct ProtocolClient::Impl {
  asio::io_context io;
  websocket::stream<tcp::socket> ws{io};
  beast::flat_buffer buffer;
  std::deque<Json> events;
  bool open = false;  // connected, and no step has failed since

  // Runs one asynchronous operation to its end, or until wait runs out. Blocking socket calls
  // cannot be bounded (socket timeouts only make Asio wait again), so every step runs this way. On
  // timeout the socket is closed, which ends the operation, and the connection is given up.
  template <class Start>
  beast::error_code run(std::chrono::milliseconds wait, Start start) {
    std::optional<beast::error_code> result;
    start([&result](beast::error_code ec, auto&&...) { result = ec; });
    io.restart();
    io.run_for(wait);
    if (!result) {
      beast::error_code ignored;
      ws.next_layer().close(ignored);
      io.restart();
      io.run();  // the cancelled operation's handler
      open = false;
      return asio::error::timed_out;
    }
    if (*result) open = false;
    return *result;
  }
};

ProtocolClient::ProtocolClient(std::chrono::milliseconds timeout)
    : impl_(std::make_unique<Impl>()), timeout_(timeout) {}

ProtocolClient::~ProtocolClient() {
  if (!impl_->open) return;
  impl_->run(timeout_, [&](auto handler) { impl_->ws.async_close(websocket::close_code::normal, handler); });
}

void ProtocolClient::setMaxMessageBytes(size_t bytes) { impl_->ws.read_message_max(bytes); }

bool ProtocolClient::isOpen() const { return impl_->open; }

std::deque<ProtocolClient::Json>& ProtocolClient::events() { return impl_->events; }

bool ProtocolClient::connect(const WebSocketUrl& url, std::string* error) {
  const std::string where = url.hostPort();
  std::vector<tcp::endpoint> endpoints;
  try {
    beast::error_code numeric;
    const asio::ip::address ip = asio::ip::make_address(url.host, numeric);
    if (!numeric) {
      endpoints.emplace_back(ip, static_cast<unsigned short>(std::stoul(url.port)));
    } else {
      std::string why;
      if (!lookUpHost(url.host, url.port, timeout_, &endpoints, &why)) {
        *error = "cannot resolve " + where + ": " + why;
        return false;
      }
    }
  } catch (const std::exception& e) {
    *error = "cannot resolve " + where + ": " + e.what();
    return false;
  }
  auto failed = [&](const beast::error_code& ec) {
    *error = "cannot connect to " + where + ": " + (ec == asio::error::timed_out ? noAnswerWithin(timeout_) : ec.message());
    return false;
  };
  impl_->open = true;
  if (auto ec = impl_->run(timeout_, [&](auto handler) { asio::async_connect(impl_->ws.next_layer(), endpoints, handler); })) {
    return failed(ec);
  }
  impl_->ws.text(true);
  if (auto ec = impl_->run(timeout_, [&](auto handler) { impl_->ws.async_handshake(where, url.target, handler); })) {
    return failed(ec);
  }
  return true;
}

bool ProtocolClient::sendText(const std::string& text) {
  if (!impl_->open) {
    failure_ = {false, "the connection was given up"};
    return false;
  }
  if (auto ec = impl_->run(timeout_, [&](auto handler) { impl_->ws.async_write(asio::buffer(text), handler); })) {
    failure_ = {ec == asio::error::timed_out, ec == asio::error::timed_out ? noAnswerWithin(timeout_) : ec.message()};
    return false;
  }
  return true;
}

std::optional<std::string> ProtocolClient::receiveText(std::chrono::milliseconds wait) {
  if (!impl_->open) {
    failure_ = {false, "the connection was given up"};
    return std::nullopt;
  }
  if (auto ec = impl_->run(wait, [&](auto handler) { impl_->ws.async_read(impl_->buffer, handler); })) {
    failure_ = {ec == asio::error::timed_out, ec == asio::error::timed_out ? noAnswerWithin(wait) : ec.message()};
    // The close frame may have come even when the reply to it could not be sent any more.
    if (impl_->ws.reason().code != websocket::close_code::none) closeCode_ = impl_->ws.reason().code;
    return std::nullopt;
  }
  std::string text = beast::buffers_to_string(impl_->buffer.data());
  impl_->buffer.consume(impl_->buffer.size());
  return text;
}

std::optional<nlohmann::json> ProtocolClient::request(Json frame) {
  const int64_t id = nextId_++;
  frame["id"] = id;
  if (!sendText(frame.dump())) return std::nullopt;
  for (int frames = 0; frames < kMaxFramesBeforeReply; ++frames) {
    std::optional<std::string> text = receiveText(timeout_);
    if (!text) return std::nullopt;
    Json reply = Json::parse(*text, nullptr, false);
    if (reply.is_discarded()) continue;
    if (reply.is_object() && reply.contains("id") && reply["id"] == id) {
      const std::string op = reply.value("op", "");
      if (op == "ack" || op == "error") return reply;
    }
    if (keepEvents_) impl_->events.push_back(std::move(reply));
  }
  failure_ = {false, "too many frames without the reply"};
  return std::nullopt;
}

void ProtocolClient::dropConnection() {
  beast::error_code ec;
  impl_->ws.next_layer().shutdown(tcp::socket::shutdown_both, ec);
  impl_->ws.next_layer().close(ec);
  impl_->open = false;
}

}  // namespace tarvola::net
