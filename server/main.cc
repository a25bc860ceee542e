// tarvola-db: the realtime JSON database service. See docs/server.md.
#include <sodium.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <nlohmann/json.hpp>

#include "db/access_rules.h"
#include "platform/folder_lock.h"
#include "server/http_routes.h"
#include "server/journal_store.h"
#include "server/loop_hub.h"
#include "server/network.h"
#include "server/password_verifier_pool.h"
#include "server/service_core.h"
#include "server/settings.h"

namespace {

using namespace tarvola;
namespace asio = boost::asio;

void logLine(const std::string& line) { std::cerr << "tarvola-db: " << line << std::endl; }

int64_t unixMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::optional<asio::ip::tcp::endpoint> parseEndpoint(const std::string& text) {
  size_t colon = text.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  std::string host = text.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  boost::system::error_code ec;
  auto address = asio::ip::make_address(host, ec);
  if (ec) return std::nullopt;
  try {
    size_t used = 0;
    int port = std::stoi(text.substr(colon + 1), &used);
    if (used != text.size() - colon - 1 || port < 0 || port > 65535) return std::nullopt;
    return asio::ip::tcp::endpoint(address, static_cast<unsigned short>(port));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Runs a periodic task on the loop.
void every(asio::steady_timer& timer, std::chrono::milliseconds period, std::function<void()> task) {
  timer.expires_after(period);
  timer.async_wait([&timer, period, task](boost::system::error_code ec) {
    if (ec) return;
    task();
    every(timer, period, task);
  });
}

}  // namespace

int main(int argc, char** argv) {
  std::string message;
  int exitCode = 0;
  auto settings = server::parseSettings(argc, argv, &message, &exitCode);
  if (!settings) {
    (exitCode ? std::cerr : std::cout) << message;
    return exitCode;
  }
  if (sodium_init() < 0) {
    logLine("libsodium failed to initialise");
    return 1;
  }
  auto endpoint = parseEndpoint(settings->listen);
  if (!endpoint) {
    std::cerr << server::refusal("--listen: expected HOST:PORT with a numeric address and a port 0 to 65535, got '" +
                                 settings->listen + "'");
    return 2;
  }

  // One service owns a data directory: a second one would write the same journal. The lock lasts
  // as long as the process; the kernel drops it however the process ends.
  std::string holder, error;
  auto dataLock = FolderLock::acquire(settings->dataDir, "lock", &holder, &error);
  if (!dataLock) {
    if (!error.empty()) {
      logLine("cannot open the data directory: " + error);
      return 1;
    }
    logLine("the data directory " + settings->dataDir + " is in use by another tarvola-db" +
            (holder.empty() ? std::string() : " (" + holder.substr(0, holder.find('\n')) + ")") +
            ": one service owns a data directory at a time");
    return server::kExitDataDirectoryInUse;
  }
  dataLock->writeNote("pid " + std::to_string(::getpid()) + "\n");

  std::string rulesText = db::kDefaultAccessRules;
  if (!settings->rulesFile.empty()) {
    std::ifstream in(settings->rulesFile);
    if (!in) {
      logLine("cannot read the access rules file " + settings->rulesFile);
      return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    rulesText = text.str();
  }
  auto rules = db::AccessRules::parseText(rulesText, &error);
  if (!rules) {
    logLine("rules file " + (settings->rulesFile.empty() ? "(built in)" : settings->rulesFile) + ": " + error);
    return 1;
  }

  // A file-size limit (ulimit -f) then makes a write fail, which stops the service cleanly (exit 70
  // below), instead of the signal killing it.
  std::signal(SIGXFSZ, SIG_IGN);

  // The event loops: each an io_context with a thread of its own (the first is this one), a core
  // with its share of the connections, and the network context its sessions use. The first loop
  // also accepts and runs the timers.
  // The io_contexts come first, so that they outlive everything that posts to them.
  std::vector<std::unique_ptr<asio::io_context>> contexts;
  for (int i = 0; i < settings->loops; ++i) contexts.push_back(std::make_unique<asio::io_context>(1));
  asio::io_context& ioc = *contexts.front();

  // The journal reports durable writes on its writer thread, straight to the hub, which wakes
  // every loop with frames waiting for them: no loop passes the report on to the others.
  auto store = server::JournalStore::open(
      server::posixStorageEnv(), settings->dataDir, [](std::function<void()> report) { report(); },
      [](const std::string& reason) {
        // Durability can no longer be promised: stop at once; the next start recovers the journal.
        logLine("storage failure, stopping: " + reason);
        std::_Exit(server::kExitStorageFailure);
      },
      logLine, &error);
  if (!store) {
    logLine("cannot open the data directory: " + error);
    return 1;
  }
  server::LoopHub loopHub(*store, settings->limits);

  // Login password checks run on their own threads, shared by the loops; each answer comes back
  // onto the loop that asked. The pool outlives the cores (declared first), and answers still
  // queued at exit are never run.
  std::unique_ptr<server::PasswordVerifierPool> verifier;
  try {
    verifier = std::make_unique<server::PasswordVerifierPool>(
        server::PasswordVerifierPool::Options{.threads = static_cast<size_t>(settings->loginThreads)},
        [](std::function<void()> fn) { fn(); });
  } catch (const std::exception& e) {
    logLine(std::string("cannot start the login threads: ") + e.what());
    return 1;
  }
  struct Loop {
    asio::io_context& ioc;
    std::unique_ptr<server::LoopVerifier> verifier;
    std::unique_ptr<server::ServiceCore> core;
    std::unique_ptr<server::NetworkContext> context;
  };
  std::vector<std::unique_ptr<Loop>> loops;
  for (auto& context : contexts) loops.push_back(std::make_unique<Loop>(Loop{*context, nullptr, nullptr, nullptr}));
  for (auto& loop : loops) {
    auto post = [&ioc = loop->ioc](std::function<void()> fn) { asio::post(ioc, std::move(fn)); };
    loop->verifier = std::make_unique<server::LoopVerifier>(*verifier, post);
    loop->core = std::make_unique<server::ServiceCore>(loopHub, post, *rules, settings->limits, unixMs, logLine,
                                                       loop->verifier.get());
    for (const auto& [path, orderBy] : settings->indexes) loop->core->keepIndex(path, orderBy);
    loop->core->setOperatorCredential(settings->operatorKey);
  }
  for (const auto& [path, orderBy] : settings->indexes) {
    logLine("ordered index: " + db::joinPath(path) + " by " + db::joinPath(orderBy));
  }
  const bool operatorEnabled = loops.front()->core->operatorEnabled();
  if (!settings->operatorKey.empty()) sodium_memzero(settings->operatorKey.data(), settings->operatorKey.size());
  settings->operatorKey.clear();
  unsetenv("TARVOLA_OPERATOR_KEY");  // not handed on to anything this process starts
  logLine(operatorEnabled ? "operator access enabled" : "operator access disabled (no operator credential)");
  if (loops.size() > 1) logLine(std::to_string(loops.size()) + " event loops");
  server::HttpRoutes routes(server::makeSpeedFiles(settings->speedFileSizes), unixMs, [&loopHub] {
    return nlohmann::json{{"status", "ok"}, {"rev", loopHub.revision()}, {"connections", loopHub.connections()},
                           {"moved", loopHub.connectionsMoved()}}.dump();
  });
  std::vector<server::LoopTarget> targets;
  std::vector<server::NetworkContext*> contextsOfLoops;
  for (auto& loop : loops) {
    loop->context = std::make_unique<server::NetworkContext>(*loop->core, routes, settings->limits, logLine);
    loop->context->logConnectionEnds = settings->logConnectionEnds;
    loop->context->ioc = &loop->ioc;
    contextsOfLoops.push_back(loop->context.get());
    targets.push_back({loop->ioc, *loop->context});
  }
  for (auto& loop : loops) loop->context->loops = contextsOfLoops;
  auto liveSessions = [&loops] {
    size_t live = 0;
    for (const auto& loop : loops) live += loop->context->liveSessions.load();
    return live;
  };
  auto listener = std::make_shared<server::Listener>(ioc, targets);
  if (!listener->listen(*endpoint, &error)) {
    logLine("cannot listen on " + settings->listen + ": " + error);
    return 1;
  }
  listener->start();
  auto local = listener->localEndpoint();
  std::string host = local.address().to_string();
  if (local.address().is_v6()) host = "[" + host + "]";
  std::cout << "listening on " << host << ":" << local.port() << std::endl;

  // Snapshots: every interval when anything was written, sooner past the record threshold.
  asio::steady_timer snapshotTimer(ioc);
  auto lastSnapshot = std::chrono::steady_clock::now();
  every(snapshotTimer, std::chrono::seconds(1), [&] {
    loopHub.locked([&] {
      auto now = std::chrono::steady_clock::now();
      bool due = store->recordsSinceSnapshot() > 0 &&
                 now - lastSnapshot >= std::chrono::seconds(settings->snapshotIntervalS);
      if (due || store->recordsSinceSnapshot() >= settings->snapshotRecords) {
        if (store->snapshot()) lastSnapshot = now;
      }
    });
  });

  // SIGTERM/SIGINT: stop accepting, run every connection's on-disconnect writes (each loop its
  // own), make them durable, say goodbye (1001), and stop once the connections are gone (or after
  // a grace period).
  asio::signal_set signals(ioc, SIGTERM, SIGINT);
  asio::steady_timer grace(ioc);
  size_t loopsClosed = 0;
  auto stopAll = [&loops] {
    for (auto& loop : loops) loop->ioc.stop();
  };
  signals.async_wait([&](boost::system::error_code ec, int) {
    if (ec) return;
    logLine("shutting down");
    if (loops.size() > 1) logLine(std::to_string(loopHub.connectionsMoved()) + " connections moved between loops");
    listener->stop();
    snapshotTimer.cancel();
    for (auto& loop : loops) {
      asio::post(loop->ioc, [&, core = loop->core.get()] {
        core->closeAll(1001, "service shutting down");
        asio::post(ioc, [&] {
          if (++loopsClosed < loops.size()) return;
          loopHub.locked([&] { store->flush(); });
          auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
          every(grace, std::chrono::milliseconds(20), [&, deadline] {
            if (liveSessions() == 0 || std::chrono::steady_clock::now() >= deadline) stopAll();
          });
        });
      });
    }
  });

  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keepRunning;
  std::vector<std::thread> threads;
  for (size_t i = 1; i < loops.size(); ++i) {
    keepRunning.push_back(asio::make_work_guard(loops[i]->ioc));
    threads.emplace_back([&ioc = loops[i]->ioc] { ioc.run(); });
  }
  ioc.run();
  stopAll();
  for (auto& thread : threads) thread.join();
  loopHub.locked([&] { store->flush(); });
  return 0;
}
