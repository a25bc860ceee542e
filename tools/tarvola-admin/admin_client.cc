#include "tools/tarvola-admin/admin_client.h"

#include <netdb.h>
#include <sys/socket.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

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
  if (out->port.size() > 5 || std::stoul(out->port) == 0 || std::stoul(out->port) > 65535) {
    *error = "--server: the port must be 1 to 65535";
    return false;
  }
  return true;
}

namespace {

// Looks a host name up with the system's resolver within timeout. getaddrinfo cannot be cancelled,
// and Asio's resolver waits for it when destroyed, so the lookup runs on a thread of its own that
// is left behind when it takes too long: the tool reports the timeout and exits meanwhile.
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

}  // namespace

struct AdminClient::Impl {
  asio::io_context io;
  beast::websocket::stream<tcp::socket> ws{io};
  std::chrono::milliseconds timeout{};
  bool broken = false;  // a step timed out or the connection failed: nothing more is sent

  std::string noAnswer() const { return "no answer within " + std::to_string(timeout.count()) + " ms"; }

  // Runs one asynchronous operation to its end, or to the timeout. Blocking socket calls cannot be
  // bounded (socket timeouts only make Asio wait again), so every step runs this way. On timeout
  // the socket is closed, which ends the operation, and the connection is given up.
  template <class Start>
  beast::error_code run(Start start) {
    std::optional<beast::error_code> result;
    start([&result](beast::error_code ec, auto&&...) { result = ec; });
    io.restart();
    io.run_for(timeout);
    if (!result) {
      beast::error_code ignored;
      ws.next_layer().close(ignored);
      io.restart();
      io.run();  // the cancelled operation's handler
      broken = true;
      return asio::error::timed_out;
    }
    if (*result) broken = true;
    return *result;
  }
};

AdminClient::AdminClient(std::chrono::milliseconds timeout) : impl_(std::make_unique<Impl>()) {
  impl_->timeout = timeout;
}

AdminClient::~AdminClient() {
  if (impl_->broken || !impl_->ws.is_open()) return;
  impl_->run([&](auto handler) { impl_->ws.async_close(beast::websocket::close_code::normal, handler); });
}

bool AdminClient::connect(const ServerAddress& address, std::string* error) {
  const std::string where = address.host + ":" + address.port;
  std::vector<tcp::endpoint> endpoints;
  try {
    beast::error_code numeric;
    const asio::ip::address ip = asio::ip::make_address(address.host, numeric);
    if (!numeric) {
      endpoints.emplace_back(ip, static_cast<unsigned short>(std::stoul(address.port)));
    } else {
      std::string why;
      if (!lookUpHost(address.host, address.port, impl_->timeout, &endpoints, &why)) {
        *error = "cannot resolve " + where + ": " + why;
        return false;
      }
    }
  } catch (const std::exception& e) {
    *error = "cannot resolve " + where + ": " + e.what();
    return false;
  }
  auto failed = [&](const beast::error_code& ec) {
    *error = "cannot connect to " + where + ": " + (ec == asio::error::timed_out ? impl_->noAnswer() : ec.message());
    return false;
  };
  if (auto ec = impl_->run([&](auto handler) { asio::async_connect(impl_->ws.next_layer(), endpoints, handler); })) {
    return failed(ec);
  }
  impl_->ws.text(true);
  if (auto ec = impl_->run([&](auto handler) { impl_->ws.async_handshake(where, "/", handler); })) return failed(ec);

  ServiceError refused;
  auto hello = request({{"op", "hello"}, {"v", 1}, {"client", "tarvola-admin"}}, &refused);
  if (!hello) {
    *error = "hello refused: " + refused.code + " (" + refused.message + ")";
    return false;
  }
  const nlohmann::json limits = hello->value("limits", nlohmann::json::object());
  auto limit = [&](const char* name, size_t* out) {
    if (limits.contains(name) && limits[name].is_number_integer() && limits[name].get<int64_t>() > 0) {
      *out = size_t(limits[name].get<int64_t>());
    }
  };
  limit("maxFrameBytes", &limits_.maxFrameBytes);
  limit("maxDepth", &limits_.maxDepth);
  limit("maxKeyBytes", &limits_.maxKeyBytes);
  // The device credential in the ack is a secret too; it is dropped here, unused and unprinted.
  if (!request({{"op", "signIn"}}, &refused)) {
    *error = "device sign-in refused: " + refused.code + " (" + refused.message + ")";
    return false;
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
  if (impl_->broken) {
    *error = {"connection", "the connection was given up"};
    return std::nullopt;
  }
  const int64_t id = nextId_++;
  frame["id"] = id;
  auto lost = [&](const beast::error_code& ec) {
    *error = ec == asio::error::timed_out ? ServiceError{"timeout", impl_->noAnswer()}
                                          : ServiceError{"connection", ec.message()};
    return std::nullopt;
  };
  const std::string text = frame.dump();
  if (auto ec = impl_->run([&](auto handler) { impl_->ws.async_write(asio::buffer(text), handler); })) return lost(ec);
  // Event frames (value, delta, children) may come first; a bounded number is skipped.
  for (int skipped = 0; skipped < 100000; ++skipped) {
    beast::flat_buffer buffer;
    if (auto ec = impl_->run([&](auto handler) { impl_->ws.async_read(buffer, handler); })) return lost(ec);
    nlohmann::json reply = nlohmann::json::parse(beast::buffers_to_string(buffer.data()), nullptr, false);
    if (!reply.is_object()) continue;
    if (!reply.contains("id") || reply["id"] != id) continue;
    if (reply.value("op", "") == "ack") return reply;
    *error = {reply.value("code", "error"), reply.value("message", "")};
    return std::nullopt;
  }
  *error = {"no_reply", "too many frames without the reply"};
  return std::nullopt;
}

}  // namespace tarvola::admin
