// Http: the Beast client against a small loopback server.
#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/event_loop.h"
#include "platform/http_beast.h"

namespace tarvola {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// Real-time ceiling for each wait. It exceeds the longest client timeout used below, 10 s, so a
// request can report its own timeout before the test gives up.
constexpr auto kDeadline = std::chrono::seconds(15);

// One thread per connection; answers by path. "/silent" reads the request and never answers (the
// connection ends when the client gives up).
class LoopbackServer {
 public:
  // Port 0 lets the system choose a free port, which is read back for url().
  LoopbackServer() : acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    port_ = acceptor_.local_endpoint().port();
    acceptThread_ = std::thread([this] {
      while (true) {
        tcp::socket socket(io_);
        beast::error_code ec;
        acceptor_.accept(socket, ec);
        // The flag is checked after accept() as well, because the connection that wakes the thread
        // at shutdown succeeds and must not be served.
        if (ec || stopping_) return;
        workers_.emplace_back([this, s = std::move(socket)]() mutable { serve(std::move(s)); });
      }
    });
  }
  // The flag has to be set before the poke, or the accept thread would serve that connection and
  // block again. Joining the accept thread first means workers_ can no longer grow while it is
  // walked.
  ~LoopbackServer() {
    stopping_ = true;
    // Wakes the blocking accept with one last connection.
    tcp::socket poke(io_);
    beast::error_code ec;
    poke.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port_), ec);
    acceptThread_.join();
    // A worker on /silent ends only when its client closes the connection, so the tests let the
    // client go before the server.
    for (auto& w : workers_) w.join();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  // 3,145,728 bytes, 48 times the client's 65,536-byte chunk, so the body takes many reads.
  static constexpr size_t kBigFile = 3 << 20;

 private:
  void serve(tcp::socket socket) {
    beast::error_code ec;
    beast::flat_buffer buffer;
    http::request<http::string_body> request;
    http::read(socket, buffer, request, ec);
    if (ec) return;
    std::string path(request.target());
    // Without a question mark find() gives npos and the whole path is kept.
    path = path.substr(0, path.find('?'));
    if (path == "/silent") {
      char c;
      socket.read_some(asio::buffer(&c, 1), ec);  // until the client closes
      return;
    }
    http::response<http::string_body> response(http::status::ok, 11);
    if (path == "/tempo.php") {
      response.body() = "1767225600";
    } else if (path.rfind("/speed/big", 0) == 0) {
      response.body() = std::string(kBigFile, 'x');
    } else if (path == "/long") {
      response.body() = std::string(100000, 'y');
    } else {
      response.result(http::status::not_found);
      response.body() = "no";
    }
    // Sets Content-Length from the body, which tells the client where the answer ends.
    response.prepare_payload();
    // The error is ignored because a client may hang up early, as it does once /long passes its
    // limit.
    http::write(socket, response, ec);
    socket.shutdown(tcp::socket::shutdown_send, ec);
  }

  asio::io_context io_;
  tcp::acceptor acceptor_;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptThread_;
  std::vector<std::thread> workers_;  // touched by the accept thread only until it is joined
};

struct TextCase {
  const char* name;
  std::string path;
  int64_t timeoutMs;
  size_t maxBytes;
  bool ok;
  int status;
  std::string body;
  std::string error;
};

// The manual clock is never advanced, yet the silent case times out: the client measures its
// deadlines in real time on its own thread.
TEST(BeastHttpTest, TextAnswersAndTheirFailures) {
  LoopbackServer server;
  ManualClock clock;
  EventLoop loop(clock);
  BeastHttp client(loop);
  // The too long case sends 100,000 bytes against a limit of 1000 and expects status 0, although
  // the server answered 200.
  const TextCase cases[] = {
      {"tempo", "/tempo.php", 5000, 1 << 16, true, 200, "1767225600", ""},
      {"query ignored by server", "/tempo.php?1767.5", 5000, 1 << 16, true, 200, "1767225600", ""},
      {"not found", "/nothing", 5000, 1 << 16, false, 404, "no", "status 404"},
      {"too long", "/long", 5000, 1000, false, 0, "", "answer too long"},
      {"silent server", "/silent", 200, 1 << 16, false, 0, "", "timeout"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<HttpTextResult> result;
    client.getText(server.url(c.path), c.timeoutMs, [&](const HttpTextResult& r) { result = r; }, c.maxBytes);
    EXPECT_FALSE(result) << "delivered inside the call";
    ASSERT_TRUE(loop.runUntil([&] { return result.has_value(); }, kDeadline));
    EXPECT_EQ(result->ok, c.ok);
    EXPECT_EQ(result->status, c.status);
    EXPECT_EQ(result->body, c.body);
    EXPECT_EQ(result->error, c.error);
  }
}

TEST(BeastHttpTest, UnreachableAndMalformedAddressesFail) {
  ManualClock clock;
  EventLoop loop(clock);
  BeastHttp client(loop);
  std::string closedPort;
  {
    // Lives just long enough to obtain a port that nothing listens on once the block ends.
    LoopbackServer gone;
    closedPort = gone.url("/tempo.php");
  }
  // The first address fails on the network thread when connecting. The other two fail in parsing,
  // one for its scheme and one for its empty host, and must still report through the loop.
  for (const std::string& url : {closedPort, std::string("ftp://x/y"), std::string("http://:80/")}) {
    SCOPED_TRACE(url);
    std::optional<HttpTextResult> result;
    client.getText(url, 2000, [&](const HttpTextResult& r) { result = r; });
    ASSERT_TRUE(loop.runUntil([&] { return result.has_value(); }, kDeadline));
    EXPECT_FALSE(result->ok);
    EXPECT_FALSE(result->error.empty());
  }
}

TEST(BeastHttpTest, DownloadCountsAndTimesTheBody) {
  LoopbackServer server;
  ManualClock clock;
  EventLoop loop(clock);
  BeastHttp client(loop);
  std::optional<HttpDownloadResult> result;
  client.download(server.url("/speed/big?12345.6"), 10000, [&](const HttpDownloadResult& r) { result = r; });
  ASSERT_TRUE(loop.runUntil([&] { return result.has_value(); }, kDeadline));
  EXPECT_TRUE(result->ok) << result->error;
  EXPECT_EQ(result->bytes, LoopbackServer::kBigFile);
  // Zero is allowed, since a loopback transfer may take less than a millisecond.
  EXPECT_GE(result->elapsedMs, 0);
  std::optional<HttpDownloadResult> late;
  client.download(server.url("/silent"), 100, [&](const HttpDownloadResult& r) { late = r; });
  ASSERT_TRUE(loop.runUntil([&] { return late.has_value(); }, kDeadline));
  EXPECT_FALSE(late->ok);
  EXPECT_EQ(late->error, "timeout");
}

TEST(BeastHttpTest, ResultsOfADestroyedClientAreNeverDelivered) {
  LoopbackServer server;
  ManualClock clock;
  EventLoop loop(clock);
  bool delivered = false;
  {
    // Destroyed with its request unanswered, long before the 5000 ms timeout. Its destructor joins
    // the network thread, so nothing more can be posted by the time runReady() is called.
    BeastHttp client(loop);
    client.getText(server.url("/silent"), 5000, [&](const HttpTextResult&) { delivered = true; });
  }
  loop.runReady();
  EXPECT_FALSE(delivered);
}

TEST(HttpUrlTest, ParsesHttpAddresses) {
  struct Case {
    const char* url;
    bool ok;
    const char* host;
    const char* port;
    const char* target;
  };
  const Case cases[] = {
      {"http://example.test/tempo.php", true, "example.test", "80", "/tempo.php"},
      {"http://127.0.0.1:7420/speed/a?1.5", true, "127.0.0.1", "7420", "/speed/a?1.5"},
      {"http://h:1", true, "h", "1", "/"},
      {"http://h?x", true, "h", "80", "/?x"},
      {"https://h/", false, "", "", ""},
      {"http://h:/", false, "", "", ""},
      {"http:///x", false, "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // A fresh value for each case, so port 80 and target / come from the defaults and not from the
    // case before.
    HttpUrl u;
    ASSERT_EQ(parseHttpUrl(c.url, &u), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(u.host, c.host);
    EXPECT_EQ(u.port, c.port);
    EXPECT_EQ(u.target, c.target);
  }
}

}  // namespace
}  // namespace tarvola
