/*
 * Performs HTTP GETs on one network thread and hands the outcomes to the event loop. A call parses
 * the address on the caller's thread, then queues an Exchange that resolves, connects, writes the
 * request and reads the body in chunks. Success and failure meet in one finish callback, called at
 * most once, which builds the result and posts it to the loop. A liveness flag cleared by the
 * destructor turns results still waiting in the loop into no-ops.
 */
#include "platform/http_beast.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <limits>
#include <thread>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace tarvola {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// Leaves *out untouched on failure. With h:7420/a?1.5 after the scheme, the first slash or
// question mark starts the target /a?1.5, then the last colon splits h from 7420.
bool parseHttpUrl(const std::string& url, HttpUrl* out) {
  const std::string scheme = "http://";
  if (url.compare(0, scheme.size(), scheme) != 0) return false;
  std::string rest = url.substr(scheme.size());
  HttpUrl parsed;
  size_t slash = rest.find_first_of("/?");
  if (slash != std::string::npos) {
    parsed.target = rest.substr(slash);
    // A query may follow the host directly: h?x gives the target /?x.
    if (parsed.target[0] == '?') parsed.target = "/" + parsed.target;
    rest = rest.substr(0, slash);
  }
  size_t colon = rest.rfind(':');
  if (colon != std::string::npos) {
    parsed.port = rest.substr(colon + 1);
    rest = rest.substr(0, colon);
    // A colon with no digits after it is rejected rather than read as port 80.
    if (parsed.port.empty() ||
        !std::all_of(parsed.port.begin(), parsed.port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return false;
    }
  }
  if (rest.empty()) return false;
  parsed.host = rest;
  *out = std::move(parsed);
  return true;
}

namespace {

std::string describe(const beast::error_code& ec) {
  if (ec == beast::error::timeout) return "timeout";
  return ec.message();
}

// One request: resolve, connect, write, read the answer; all under one deadline.
struct Exchange : std::enable_shared_from_this<Exchange> {
  using Finish = std::function<void(int status, std::string body, uint64_t bytes, std::string error)>;

  Exchange(asio::io_context& io, HttpUrl u, bool keep, size_t max, Finish f)
      : resolver(io), stream(io), url(std::move(u)), keepBody(keep), maxBytes(max), finish(std::move(f)) {}

  tcp::resolver resolver;
  beast::tcp_stream stream;
  HttpUrl url;
  bool keepBody;
  size_t maxBytes;
  Finish finish;
  std::chrono::steady_clock::time_point deadline;
  // May hold body bytes that arrived along with the header, so the header and body reads must
  // share it.
  beast::flat_buffer buffer;
  http::request<http::empty_body> request;
  http::response_parser<http::buffer_body> parser;
  std::array<char, 65536> chunk{};
  std::string body;
  uint64_t bytes = 0;
  // Set by whichever of done() and fail() comes first; operations that close() aborts still
  // complete afterwards and must not report again.
  bool finished = false;

  void start(int64_t timeoutMs) {
    deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Lifts Beast's default limit on response bodies so that large downloads can finish; kept text
    // is bounded by maxBytes instead.
    parser.body_limit(std::numeric_limits<std::uint64_t>::max());
    request = http::request<http::empty_body>(http::verb::get, url.target, 11);
    request.set(http::field::host, url.host);
    request.set(http::field::user_agent, "tarvola");
    request.set(http::field::connection, "close");
    // Each pending handler holds a reference, which keeps the Exchange alive until its last
    // operation completes.
    auto self = shared_from_this();
    // The resolver has no deadline of its own: the stream's timer does not cover it, so a timer
    // of the same deadline cancels it.
    resolver.async_resolve(url.host, url.port, [self](beast::error_code ec, tcp::resolver::results_type results) {
      if (ec) return self->fail(ec);
      // An absolute time shared by connect, write and all reads: if resolving took 1000 of 5000
      // ms, 4000 ms remain.
      self->stream.expires_at(self->deadline);
      self->stream.async_connect(results, [self](beast::error_code ec, const tcp::endpoint&) {
        if (ec) return self->fail(ec);
        http::async_write(self->stream, self->request, [self](beast::error_code ec, size_t) {
          if (ec) return self->fail(ec);
          http::async_read_header(self->stream, self->buffer, self->parser, [self](beast::error_code ec, size_t) {
            if (ec) return self->fail(ec);
            self->readBody();
          });
        });
      });
    });
  }

  void readBody() {
    if (parser.is_done()) return done();
    // The parser lowers size to the room left in chunk, so both fields are set again before each
    // read.
    parser.get().body().data = chunk.data();
    parser.get().body().size = chunk.size();
    auto self = shared_from_this();
    http::async_read_some(stream, buffer, parser, [self](beast::error_code ec, size_t) {
      // need_buffer only means that chunk is full, as happens with bodies over 65,536 bytes; the
      // next round offers the space again.
      if (ec == http::error::need_buffer) ec = {};
      if (ec) return self->fail(ec);
      // If 60,000 of the 65,536 bytes are still free, n is 5,536.
      const size_t n = self->chunk.size() - self->parser.get().body().size;
      self->bytes += n;
      if (self->keepBody) {
        if (self->body.size() + n > self->maxBytes) return self->fail("answer too long");
        self->body.append(self->chunk.data(), n);
      }
      self->readBody();
    });
  }

  void close() {
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream.close();
  }

  void done() {
    if (finished) return;
    finished = true;
    close();
    const int status = static_cast<int>(parser.get().result_int());
    finish(status, std::move(body), bytes, status == 200 ? "" : "status " + std::to_string(status));
  }
  void fail(const beast::error_code& ec) { fail(describe(ec)); }
  void fail(const std::string& error) {
    if (finished) return;
    finished = true;
    close();
    // The status is 0 even if a header had arrived, but bytes still tells how much of the body was
    // counted.
    finish(0, "", bytes, error);
  }
};

}  // namespace

struct BeastHttp::Impl {
  explicit Impl(EventLoop& l) : loop(l), work(asio::make_work_guard(io)) {}
  EventLoop& loop;
  asio::io_context io;
  asio::executor_work_guard<asio::io_context::executor_type> work;
  std::thread thread;
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);  // reset on the loop thread only
  const std::weak_ptr<bool> aliveWeak = alive;                   // copied by the network thread

  // Posts fn into the loop, where it runs only while the client still exists.
  void toLoop(std::function<void()> fn) {
    // The flag is tested on the loop thread, the one that resets it, so the client cannot go away
    // between the test and fn().
    loop.post([alive = aliveWeak, fn = std::move(fn)] {
      if (alive.lock()) fn();
    });
  }

  void start(const std::string& url, int64_t timeoutMs, bool keepBody, size_t maxBytes, Exchange::Finish finish) {
    HttpUrl parsed;
    // Runs on the caller's thread, yet both finish callbacks go through toLoop(), so the handler
    // is still not called inside the request.
    if (!parseHttpUrl(url, &parsed)) return finish(0, "", 0, "not an http:// address");
    asio::post(io, [this, parsed, timeoutMs, keepBody, maxBytes, finish = std::move(finish)]() mutable {
      auto exchange = std::make_shared<Exchange>(io, parsed, keepBody, maxBytes, std::move(finish));
      // A deadline for the whole exchange, resolution included.
      auto timer = std::make_shared<asio::steady_timer>(io, std::chrono::milliseconds(timeoutMs));
      // Weak, so that a waiting timer does not prolong the life of an exchange that has ended.
      std::weak_ptr<Exchange> weak = exchange;
      timer->async_wait([weak, timer](beast::error_code ec) {
        if (ec) return;
        if (auto e = weak.lock()) {
          e->resolver.cancel();
          e->fail(std::string("timeout"));
        }
      });
      // Wrapped before start(), so that every ending cancels the timer, which would otherwise stay
      // pending for the rest of timeoutMs.
      exchange->finish = [timer, inner = std::move(exchange->finish)](int s, std::string b, uint64_t n, std::string e) {
        timer->cancel();
        inner(s, std::move(b), n, std::move(e));
      };
      exchange->start(timeoutMs);
    });
  }
};

BeastHttp::BeastHttp(EventLoop& loop) : impl_(std::make_shared<Impl>(loop)) {
  // The work guard keeps run() from returning while there are no requests.
  impl_->thread = std::thread([impl = impl_.get()] { impl->io.run(); });
}

// Clearing the flag first silences results already posted. The join then guarantees that no
// handler is using the Impl when it is freed.
BeastHttp::~BeastHttp() {
  impl_->alive.reset();
  impl_->work.reset();
  impl_->io.stop();  // abandons requests in flight
  impl_->thread.join();
}

void BeastHttp::getText(const std::string& url, int64_t timeoutMs, TextHandler done, size_t maxBytes) {
  Impl* impl = impl_.get();
  impl->start(url, timeoutMs, true, maxBytes,
              [impl, done = std::move(done)](int status, std::string body, uint64_t, std::string error) {
                HttpTextResult r;
                r.status = status;
                r.body = std::move(body);
                r.ok = status == 200 && error.empty();
                r.error = std::move(error);
                impl->toLoop([done, r = std::move(r)] { done(r); });
              });
}

void BeastHttp::download(const std::string& url, int64_t timeoutMs, DownloadHandler done) {
  Impl* impl = impl_.get();
  // Taken before the request is queued, while the end is read on the network thread: time spent
  // waiting for that thread counts, a busy loop does not.
  const auto started = std::chrono::steady_clock::now();
  impl->start(url, timeoutMs, false, 0, [impl, started, done = std::move(done)](int status, std::string, uint64_t bytes,
                                                                                 std::string error) {
    HttpDownloadResult r;
    r.status = status;
    r.bytes = bytes;
    r.elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    r.ok = status == 200 && error.empty();
    r.error = std::move(error);
    impl->toLoop([done, r = std::move(r)] { done(r); });
  });
}

}  // namespace tarvola
