// tarvola-login-bench (login_bench): what a login's password check costs the other connections.
//
// Each configuration runs for --duration seconds. --logins clients log in back to back, each
// sending its next login when the previous one is answered, while one idle client on its own
// connection sends a `ping` every --ping-interval-ms whether or not the last one has come back (so
// every ping sent during a stall of the service sees it). Printed per configuration: the pings'
// round trip (p50, p99, max) and the logins answered per second, next to a run without logins.
// The stored passwords are Argon2id hashes at the clients' cost (libsodium interactive limits).
//
//   in-process core   ServiceCore on a MemoryStore, on a loop of this program: the check inline
//                     on the core's thread, then on a PasswordVerifierPool of --threads threads.
//                     The clients hand their frames to the loop from other threads, as the network
//                     would; a frame waits while the loop is busy.
//   tarvola-db        the service itself as a child process, over loopback WebSocket, registered
//                     users (--process-login-threads; 0: the service's default).
//
//   login_bench [--duration=3] [--logins=8] [--ping-interval-ms=10] [--threads=1,2,4]
//               [--process-login-threads=0] [--no-process] [--server=PATH-TO-tarvola-db]
//
// Not a google-benchmark program; its flags (--benchmark_*) are accepted and ignored, so that
// scripts/bench runs it with the others. Measure in a Release build.
#include <signal.h>
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include "db/access_rules.h"
#include "db/stored_password.h"
#include "db/update.h"
#include "platform/service_process.h"
#include "db/default_access_rules.h"
#include "server/memory_store.h"
#include "server/password_verifier.h"
#include "server/password_verifier_pool.h"
#include "server/service_core.h"

namespace {

using namespace tarvola;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr const char* kPassword = "a password typed at login";
// How long the last answers of a run may take after its window before the run counts as stuck.
constexpr auto kDrainTimeout = std::chrono::seconds(30);

struct Options {
  double seconds = 3;
  int logins = 8;
  int pingIntervalMs = 10;
  std::vector<int> poolThreads = {1, 2, 4};
  std::vector<int> processThreads = {0};  // 0: the service's default
  bool process = true;
  std::string server = TARVOLA_DB_PROGRAM;
};

struct Figures {
  std::string name;
  bool withLogins = false;
  std::vector<double> pingMs;
  uint64_t loginsAnswered = 0;  // acknowledged within the window
  uint64_t errors = 0;          // error replies, closed connections, pings never answered
  double seconds = 0;
  bool failed = false;          // could not be set up; the reason is on standard error
};

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  size_t k = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
  return v[k];
}

int64_t unixMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

uint64_t idOf(const Json& frame) {
  auto it = frame.find("id");
  return it != frame.end() && it->is_number_unsigned() ? it->get<uint64_t>() : 0;
}

bool isError(const Json& frame) { return frame.value("op", "") == "error"; }

std::string userName(int i) { return "bench" + std::to_string(i); }

Json loginFrame(uint64_t id, const std::string& user) {
  return {{"op", "login"}, {"id", id}, {"user", user}, {"password", kPassword}};
}

// The state of one run, touched only on the thread that handles the clients' answers (the core's
// loop in-process, the clients' loop against the process).
struct RunState {
  Figures* figures = nullptr;
  Clock::time_point deadline;
  int activeLoginClients = 0;
  bool pingerDone = false;
  std::map<uint64_t, Clock::time_point> pingsWaiting;  // by id: when it was sent
  std::promise<void> finished;
  bool finishedSet = false;

  // Waits, from another thread than the answers' (so it reads no field the answers write), for
  // every answer of the run (bounded), and records how long the window was.
  void awaitEnd(Clock::time_point start, Clock::time_point windowEnd) {
    if (finished.get_future().wait_until(windowEnd + kDrainTimeout) != std::future_status::ready) {
      std::fprintf(stderr, "%s: answers still missing %lld s after the window\n", figures->name.c_str(),
                   static_cast<long long>(kDrainTimeout.count()));
      ++figures->errors;
    }
    figures->seconds = std::chrono::duration<double>(windowEnd - start).count();
  }
  void checkFinished() {
    if (finishedSet || activeLoginClients > 0 || !pingerDone || !pingsWaiting.empty()) return;
    finishedSet = true;
    finished.set_value();
  }
  void pingAnswered(const Json& frame) {
    auto it = pingsWaiting.find(idOf(frame));
    if (it == pingsWaiting.end()) {
      if (isError(frame)) ++figures->errors;
      return;
    }
    if (isError(frame)) {
      ++figures->errors;
    } else {
      figures->pingMs.push_back(msSince(it->second));
    }
    pingsWaiting.erase(it);
    checkFinished();
  }
  // A login client's answer: true when it should send its next login.
  bool loginAnswered(const Json& frame) {
    const bool inWindow = Clock::now() < deadline;
    if (isError(frame)) {
      ++figures->errors;
    } else if (inWindow) {
      ++figures->loginsAnswered;
    }
    if (inWindow) return true;
    --activeLoginClients;
    checkFinished();
    return false;
  }
};

// ---- In-process: ServiceCore driven on a loop of this program ----

struct CallbackSink final : server::SessionSink {
  std::function<void(const Json&)> onFrame;
  std::function<void()> onClose;
  void send(std::string frame) override { onFrame(Json::parse(frame)); }
  void close(uint16_t, std::string) override { onClose(); }
};

// threads 0: InlinePasswordVerifier; loginClients 0: the baseline.
Figures runInProcess(const std::string& name, int threads, int loginClients, const Options& o,
                     const std::string& hash) {
  Figures figures;
  figures.name = name;
  figures.withLogins = loginClients > 0;

  // Declared so that the core goes first, then the pool (its workers joined), then the loop.
  asio::io_context loop(1);
  auto work = asio::make_work_guard(loop);
  RunState run;
  run.figures = &figures;
  server::InlinePasswordVerifier inlineVerifier;
  std::unique_ptr<server::PasswordVerifierPool> pool;
  if (threads > 0) {
    pool = std::make_unique<server::PasswordVerifierPool>(
        server::PasswordVerifierPool::Options{.threads = static_cast<size_t>(threads)},
        [&loop](std::function<void()> fn) { asio::post(loop, std::move(fn)); });
  }
  server::PasswordVerifier& verifier = pool ? static_cast<server::PasswordVerifier&>(*pool) : inlineVerifier;
  server::MemoryStore store;
  std::string error;
  auto rules = db::AccessRules::parseText(db::kDefaultAccessRules, &error);
  if (!rules) {
    std::fprintf(stderr, "%s: built-in access rules: %s\n", name.c_str(), error.c_str());
    figures.failed = true;
    return figures;
  }
  for (int i = 0; i < loginClients; ++i) {
    db::WriteBatch batch;
    if (!db::makeWriteBatch(*db::parsePath("users/" + userName(i)), {{"", Json{{"password", hash}}}}, &batch,
                            &error)) {
      std::fprintf(stderr, "%s: seeding: %s\n", name.c_str(), error.c_str());
      figures.failed = true;
      return figures;
    }
    store.apply(batch);
  }
  server::ServiceCore core(store, *rules, server::CoreLimits{}, unixMs, [](const std::string&) {}, &verifier);

  struct LoginClient {
    server::ServiceCore::SessionId session = 0;
    uint64_t nextId = 1;
    uint64_t waiting = 0;  // the id of the login being answered
    std::string user;
  };
  std::vector<LoginClient> clients(static_cast<size_t>(loginClients));
  auto sendLogin = [&](LoginClient& c) {
    c.waiting = c.nextId++;
    core.receive(c.session, loginFrame(c.waiting, c.user).dump());
  };
  // Set up before the loop's thread starts, so nothing runs concurrently with it.
  for (int i = 0; i < loginClients; ++i) {
    LoginClient& c = clients[static_cast<size_t>(i)];
    c.user = userName(i);
    auto sink = std::make_shared<CallbackSink>();
    sink->onFrame = [&, &c = c](const Json& frame) {
      if (c.waiting == 0 || idOf(frame) != c.waiting) {
        if (isError(frame)) ++figures.errors;
        return;
      }
      c.waiting = 0;
      // Posted, not called: the next frame arrives as the network's would, after what is queued.
      if (run.loginAnswered(frame)) asio::post(loop, [&sendLogin, client = &c] { sendLogin(*client); });
    };
    sink->onClose = [&] { ++figures.errors; };
    c.session = core.open(sink, "bench");
    core.receive(c.session, Json{{"op", "hello"}, {"id", c.nextId++}, {"v", 1}}.dump());
    core.receive(c.session, Json{{"op", "signIn"}, {"id", c.nextId++}}.dump());
  }
  auto pingSink = std::make_shared<CallbackSink>();
  pingSink->onFrame = [&](const Json& frame) { run.pingAnswered(frame); };
  pingSink->onClose = [&] { ++figures.errors; };
  const auto pingSession = core.open(pingSink, "bench");
  core.receive(pingSession, Json{{"op", "hello"}, {"id", 1}, {"v", 1}}.dump());

  std::thread loopThread([&] { loop.run(); });
  // The idle client: its pings are handed to the loop on schedule, timed from the hand-over. It
  // first sends one ping unmeasured: a new thread's first allocations map memory, which can wait
  // tens of ms behind the workers mapping their 64 MiB, a cost of this program, not of the core.
  std::promise<void> warm;
  std::promise<Clock::time_point> go;
  std::thread pinger([&] {
    uint64_t id = 2;
    asio::post(loop, [&, id] {
      core.receive(pingSession, Json{{"op", "ping"}, {"id", id}}.dump());
      warm.set_value();
    });
    const auto deadline = go.get_future().get();
    const auto interval = std::chrono::milliseconds(o.pingIntervalMs);
    for (auto next = Clock::now();; next += interval) {
      std::this_thread::sleep_until(next);
      const auto sent = Clock::now();
      if (sent >= deadline) break;
      const uint64_t pingId = ++id;
      asio::post(loop, [&, pingId, sent] {
        run.pingsWaiting[pingId] = sent;
        core.receive(pingSession, Json{{"op", "ping"}, {"id", pingId}}.dump());
      });
    }
    asio::post(loop, [&] {
      run.pingerDone = true;
      run.checkFinished();
    });
  });
  warm.get_future().wait();
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.seconds));
  asio::post(loop, [&, deadline] {
    run.deadline = deadline;
    run.activeLoginClients = loginClients;
    for (auto& c : clients) sendLogin(c);
  });
  go.set_value(deadline);
  pinger.join();
  run.awaitEnd(start, deadline);
  loop.stop();
  loopThread.join();
  return figures;
}

// ---- Against a tarvola-db process, over loopback WebSocket ----

struct WsClient : std::enable_shared_from_this<WsClient> {
  explicit WsClient(asio::io_context& io) : ws(io) {}
  websocket::stream<beast::tcp_stream> ws;
  beast::flat_buffer buffer;
  std::deque<std::string> outgoing;
  uint64_t nextId = 1;
  std::function<void(const Json&)> onFrame;
  std::function<void()> onFailure;
  bool failed = false;

  // Set-up, before the clients' loop runs: blocking calls (a watchdog kills a service that hangs).
  bool connect(const std::string& host, uint16_t port, std::string* error) {
    beast::error_code ec;
    beast::get_lowest_layer(ws).socket().connect(tcp::endpoint(asio::ip::make_address(host), port), ec);
    if (!ec) beast::get_lowest_layer(ws).socket().set_option(tcp::no_delay(true), ec);
    if (!ec) ws.handshake(host + ":" + std::to_string(port), "/", ec);
    if (ec) {
      *error = "connect: " + ec.message();
      return false;
    }
    ws.text(true);
    return true;
  }
  std::optional<Json> request(Json frame, std::string* error) {
    const uint64_t id = nextId++;
    frame["id"] = id;
    beast::error_code ec;
    ws.write(asio::buffer(frame.dump()), ec);
    while (!ec) {
      ws.read(buffer, ec);
      if (ec) break;
      Json reply = Json::parse(beast::buffers_to_string(buffer.data()), nullptr, false);
      buffer.consume(buffer.size());
      if (idOf(reply) == id) return reply;
    }
    *error = frame.value("op", "") + ": " + ec.message();
    return std::nullopt;
  }

  // The run: asynchronous, on the clients' loop.
  void send(Json frame) {
    outgoing.push_back(frame.dump());
    if (outgoing.size() == 1) writeNext();
  }
  void writeNext() {
    ws.async_write(asio::buffer(outgoing.front()), [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return self->fail();
      self->outgoing.pop_front();
      if (!self->outgoing.empty()) self->writeNext();
    });
  }
  void read() {
    ws.async_read(buffer, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return self->fail();
      Json frame = Json::parse(beast::buffers_to_string(self->buffer.data()), nullptr, false);
      self->buffer.consume(self->buffer.size());
      self->onFrame(frame);
      self->read();
    });
  }
  void fail() {
    if (failed) return;
    failed = true;
    if (onFailure) onFailure();
  }
};

// Kills the service when a run takes far longer than it should: every blocking call of the clients
// then fails instead of waiting for ever.
class Watchdog {
 public:
  Watchdog(pid_t pid, Clock::duration limit) : thread_([this, pid, limit] {
    std::unique_lock lock(mutex_);
    if (!wake_.wait_for(lock, limit, [this] { return done_; })) {
      std::fprintf(stderr, "tarvola-db stuck: killed\n");
      ::kill(pid, SIGKILL);
    }
  }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;
};

// One run on a running service: registers loginClients users (firstUser on), then measures.
Figures runOnService(const std::string& name, const ServiceProcess& service, int loginClients, int firstUser,
                     const Options& o, const std::string& hash) {
  Figures figures;
  figures.name = name;
  figures.withLogins = loginClients > 0;
  asio::io_context io(1);
  RunState run;
  run.figures = &figures;
  std::string error;
  auto setUpFailed = [&](const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), why.c_str());
    figures.failed = true;
    return figures;
  };

  struct LoginClient {
    std::shared_ptr<WsClient> ws;
    uint64_t waiting = 0;
    std::string user;
  };
  std::vector<LoginClient> clients(static_cast<size_t>(loginClients));
  auto sendLogin = [&](LoginClient& c) {
    c.waiting = c.ws->nextId++;
    c.ws->send(loginFrame(c.waiting, c.user));
  };
  for (int i = 0; i < loginClients; ++i) {
    LoginClient& c = clients[static_cast<size_t>(i)];
    c.user = userName(firstUser + i);
    c.ws = std::make_shared<WsClient>(io);
    if (!c.ws->connect(service.host(), service.port(), &error)) return setUpFailed(error);
    // A registration as the app makes one: a signed-in device creates its record with the hash.
    std::optional<Json> reply = c.ws->request({{"op", "hello"}, {"v", 1}, {"client", "tarvola-login-bench"}}, &error);
    if (reply) reply = c.ws->request({{"op", "signIn"}}, &error);
    if (reply) reply = c.ws->request({{"op", "create"}, {"path", "users/" + c.user}, {"value", {{"password", hash}}}}, &error);
    if (!reply) return setUpFailed(error);
    if (reply->value("created", false) != true) return setUpFailed("registering " + c.user + ": " + reply->dump());
    c.ws->onFrame = [&, &c = c](const Json& frame) {
      if (c.waiting == 0 || idOf(frame) != c.waiting) {
        if (isError(frame)) ++figures.errors;
        return;
      }
      c.waiting = 0;
      if (run.loginAnswered(frame)) sendLogin(c);
    };
    c.ws->onFailure = [&, &c = c] {
      ++figures.errors;
      if (c.waiting == 0) return;
      c.waiting = 0;
      --run.activeLoginClients;
      run.checkFinished();
    };
  }
  auto pinger = std::make_shared<WsClient>(io);
  if (!pinger->connect(service.host(), service.port(), &error)) return setUpFailed(error);
  if (!pinger->request({{"op", "hello"}, {"v", 1}, {"client", "tarvola-login-bench"}}, &error)) return setUpFailed(error);
  asio::steady_timer pingTimer(io);
  pinger->onFrame = [&](const Json& frame) { run.pingAnswered(frame); };
  pinger->onFailure = [&] {
    figures.errors += 1 + run.pingsWaiting.size();
    run.pingsWaiting.clear();
    run.pingerDone = true;
    pingTimer.cancel();
    run.checkFinished();
  };

  const auto start = Clock::now();
  const auto deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.seconds));
  const auto interval = std::chrono::milliseconds(o.pingIntervalMs);
  std::function<void()> ping = [&] {
    const auto sent = Clock::now();
    if (sent >= deadline || pinger->failed) {
      run.pingerDone = true;
      return run.checkFinished();
    }
    const uint64_t id = pinger->nextId++;
    run.pingsWaiting[id] = sent;
    pinger->send({{"op", "ping"}, {"id", id}});
    pingTimer.expires_at(pingTimer.expiry() + interval);
    pingTimer.async_wait([&](beast::error_code ec) {
      if (!ec) ping();
    });
  };
  asio::post(io, [&] {
    run.deadline = deadline;
    run.activeLoginClients = loginClients;
    for (auto& c : clients) {
      c.ws->read();
      sendLogin(c);
    }
    pinger->read();
    pingTimer.expires_at(Clock::now());
    ping();
  });
  std::thread ioThread([&] { io.run(); });
  run.awaitEnd(start, deadline);
  io.stop();
  ioThread.join();
  return figures;
}

// A tarvola-db on a fresh data folder: a run without logins, then one with them.
std::vector<Figures> runProcess(int loginThreads, const Options& o, const std::string& hash) {
  const std::string label =
      loginThreads > 0 ? "tarvola-db, --login-threads " + std::to_string(loginThreads) : "tarvola-db, default --login-threads";
  const auto dir = std::filesystem::temp_directory_path() /
                   ("tarvola-login-bench-" + std::to_string(::getpid()) + "-" + std::to_string(loginThreads));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "data");
  ServiceProcessOptions options;
  options.argv = {o.server, "--listen", "127.0.0.1:0", "--data", (dir / "data").string()};
  if (loginThreads > 0) {
    options.argv.push_back("--login-threads");
    options.argv.push_back(std::to_string(loginThreads));
  }
  options.stderrFile = (dir / "service.log").string();  // kept out of the table; shown on failure
  options.dieWithParent = true;                          // a bench stopped by hand leaves no service behind
  std::vector<Figures> results;
  std::string error;
  auto service = ServiceProcess::start(options, &error);
  if (!service) {
    std::fprintf(stderr, "%s: %s\n", label.c_str(), error.c_str());
    Figures failed;
    failed.name = label;
    failed.failed = true;
    results.push_back(failed);
  } else {
    Watchdog watchdog(service->pid(), std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(2 * o.seconds) + 2 * kDrainTimeout));
    results.push_back(runOnService(label + ", no logins", *service, 0, 0, o, hash));
    results.push_back(runOnService(label, *service, o.logins, 0, o, hash));
    service->terminate();
  }
  if (std::any_of(results.begin(), results.end(), [](const Figures& f) { return f.failed || f.errors; })) {
    std::fprintf(stderr, "%s: the service's log is in %s\n", label.c_str(), options.stderrFile.c_str());
  } else {
    std::filesystem::remove_all(dir);
  }
  return results;
}

// ---- Command line and table ----

bool parseList(const std::string& text, std::vector<int>* out) {
  out->clear();
  size_t at = 0;
  while (at <= text.size()) {
    size_t comma = text.find(',', at);
    std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    try {
      size_t used = 0;
      int n = std::stoi(item, &used);
      if (used != item.size() || n < 0 || n > 64) return false;
      out->push_back(n);
    } catch (const std::exception&) {
      return false;
    }
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return true;
}

const char* const kUsage =
    "login_bench: ping round trip and logins per second while clients log in back to back\n"
    "  --duration=S               seconds per configuration (default 3)\n"
    "  --logins=K                 clients logging in back to back (default 8)\n"
    "  --ping-interval-ms=MS      the idle client's ping period (default 10)\n"
    "  --threads=LIST             pool sizes of the in-process runs (default 1,2,4)\n"
    "  --process-login-threads=LIST  --login-threads of the tarvola-db runs; 0: its default (default 0)\n"
    "  --no-process               no tarvola-db runs\n"
    "  --server=PATH              the tarvola-db program (default: the one built with this bench)\n"
    "  --benchmark_*              ignored\n";

// Returns false (with the exit code) when the program should stop.
bool parseArgs(int argc, char** argv, Options* o, int* exitCode) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("--benchmark_", 0) == 0) continue;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      *exitCode = 0;
      return false;
    }
    if (arg == "--no-process") {
      o->process = false;
      continue;
    }
    const size_t eq = arg.find('=');
    std::string name = arg.substr(0, eq), value;
    if (eq != std::string::npos) {
      value = arg.substr(eq + 1);
    } else if (i + 1 < argc) {
      value = argv[++i];
    }
    bool ok = true;
    try {
      if (name == "--duration") {
        o->seconds = std::stod(value);
        ok = o->seconds >= 0.2 && o->seconds <= 120;
      } else if (name == "--logins") {
        o->logins = std::stoi(value);
        ok = o->logins >= 1 && o->logins <= 64;
      } else if (name == "--ping-interval-ms") {
        o->pingIntervalMs = std::stoi(value);
        ok = o->pingIntervalMs >= 1 && o->pingIntervalMs <= 1000;
      } else if (name == "--threads") {
        ok = parseList(value, &o->poolThreads) &&
             std::none_of(o->poolThreads.begin(), o->poolThreads.end(), [](int n) { return n == 0; });
      } else if (name == "--process-login-threads") {
        ok = parseList(value, &o->processThreads);
      } else if (name == "--server") {
        o->server = value;
        ok = !value.empty();
      } else {
        ok = false;
      }
    } catch (const std::exception&) {
      ok = false;
    }
    if (!ok) {
      std::fprintf(stderr, "login_bench: bad argument '%s'\n%s", argv[i], kUsage);
      *exitCode = 2;
      return false;
    }
  }
  return true;
}

void printRow(const Figures& f) {
  if (f.failed) {
    std::printf("%-48s  failed (see above)\n", f.name.c_str());
    return;
  }
  char logins[32] = "-";
  if (f.withLogins) std::snprintf(logins, sizeof logins, "%.1f", f.seconds > 0 ? f.loginsAnswered / f.seconds : 0);
  double maxMs = f.pingMs.empty() ? 0 : *std::max_element(f.pingMs.begin(), f.pingMs.end());
  std::printf("%-48s %9s %10.3f %10.3f %10.3f %7zu %7llu\n", f.name.c_str(), logins, percentile(f.pingMs, 0.50),
              percentile(f.pingMs, 0.99), maxMs, f.pingMs.size(), static_cast<unsigned long long>(f.errors));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  int exitCode = 0;
  if (!parseArgs(argc, argv, &o, &exitCode)) return exitCode;
  if (sodium_init() < 0) {
    std::fprintf(stderr, "login_bench: libsodium failed to initialise\n");
    return 1;
  }
  // What registration stores: the clients' cost, so each check costs what it does in production.
  char hashText[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hashText, kPassword, std::char_traits<char>::length(kPassword),
                        crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    std::fprintf(stderr, "login_bench: out of memory hashing the password\n");
    return 1;
  }
  const std::string hash = hashText;
  // The median of three checks: the first one also pays for mapping its memory.
  std::vector<double> checks;
  for (int i = 0; i < 3; ++i) {
    const auto checkStart = Clock::now();
    if (db::checkPassword(hash, kPassword) != db::PasswordCheck::Match) {
      std::fprintf(stderr, "login_bench: the stored hash does not verify\n");
      return 1;
    }
    checks.push_back(msSince(checkStart));
  }
  const double checkMs = percentile(checks, 0.5);

  std::printf("tarvola-login-bench: %d clients log in back to back (each waits for its answer); one idle client\n"
              "pings every %d ms on its own connection; %.1f s per configuration. One password check (Argon2id,\n"
              "interactive cost) takes %.1f ms here; %u hardware threads.\n\n",
              o.logins, o.pingIntervalMs, o.seconds, checkMs, std::thread::hardware_concurrency());
  std::printf("%-48s %9s %10s %10s %10s %7s %7s\n", "configuration", "logins/s", "ping p50", "ping p99", "ping max",
              "pings", "errors");
  std::printf("%-48s %9s %10s %10s %10s\n", "", "", "ms", "ms", "ms");

  bool anyFailed = false;  // a configuration that could not run; errors during a run are figures
  auto show = [&](const Figures& f) {
    anyFailed = anyFailed || f.failed;
    printRow(f);
  };
  show(runInProcess("in-process core, no logins", 0, 0, o, hash));
  show(runInProcess("in-process core, inline check", 0, o.logins, o, hash));
  for (int threads : o.poolThreads) {
    show(runInProcess("in-process core, pool of " + std::to_string(threads) + (threads == 1 ? " thread" : " threads"),
                      threads, o.logins, o, hash));
  }
  if (o.process) {
    if (!std::filesystem::exists(o.server)) {
      std::fprintf(stderr, "login_bench: no tarvola-db at %s (--server); its runs are skipped\n", o.server.c_str());
      anyFailed = true;
    } else {
      for (int threads : o.processThreads) {
        for (const Figures& f : runProcess(threads, o, hash)) show(f);
      }
    }
  }
  return anyFailed ? 1 : 0;
}
