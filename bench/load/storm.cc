#include "bench/load/storm.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

#include "bench/load/polling.h"
#include "platform/process_usage.h"

namespace tarvola::load {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// The service's count of open connections (GET /health), -1 when it does not answer.
int openConnections(const std::string& host, const std::string& port) {
  try {
    asio::io_context io;
    beast::tcp_stream stream(io);
    stream.expires_after(std::chrono::seconds(5));
    stream.connect(tcp::endpoint(asio::ip::make_address(host), static_cast<uint16_t>(std::stoi(port))));
    http::request<http::empty_body> request(http::verb::get, "/health", 11);
    request.set(http::field::host, host);
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    // With exceptions off, malformed JSON yields a discarded value, which is not an object and so
    // ends as -1.
    auto health = nlohmann::json::parse(response.body(), nullptr, false);
    if (!health.is_object() || !health.contains("connections")) return -1;
    // A "connections" that is not a number throws here and also becomes -1.
    return health["connections"].get<int>();
  } catch (const std::exception&) {
    return -1;
  }
}

double mib(uint64_t bytes) { return bytes / 1048576.0; }

}  // namespace

// Only a silent /health before the first cycle gives nullopt; a later drain that times out is
// logged and its cycle still recorded. options is a copy, so the credentials stored in it below do
// not reach the caller.
std::optional<StormFigures> runStorm(StormOptions options, pid_t pid, std::string* error) {
  StormFigures figures;
  const std::string& host = options.load.host;
  const std::string& port = options.load.port;
  if (openConnections(host, port) < 0) {
    *error = "the service does not answer GET /health on " + host + ":" + port;
    return std::nullopt;
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(options.settleSeconds));
  figures.baselineBytes = residentBytes(pid);
  for (int cycle = 1; cycle <= options.cycles; ++cycle) {
    StormCycle c;
    {
      LoadRun run(options.load);
      std::cerr << "storm " << cycle << ": connecting " << run.totalClients() << " clients...\n";
      auto sample = [&] { c.peakBytes = std::max(c.peakBytes, residentBytes(pid)); };
      run.connectAll();
      // Failed clients count towards the total, otherwise one refused connection would hold the
      // wait for the full 180 s. After a timeout the cycle goes on with the clients that are
      // ready.
      waitFor(
          [&] {
            sample();
            return run.readyClients() + run.failedClients() >= run.totalClients();
          },
          std::chrono::seconds(180));
      c.clients = run.readyClients();
      run.startWriting();
      const auto writeEnd =
          std::chrono::steady_clock::now() + std::chrono::duration<double>(options.writeSeconds);
      waitFor(
          [&] {
            sample();
            return std::chrono::steady_clock::now() >= writeEnd;
          },
          std::chrono::seconds(130));
      run.stopWriting();
      sample();
      run.finish();
      // Must be read before the scope ends and destroys run; the next cycle's LoadRun is built
      // from them.
      options.load.credentials = run.credentials();
    }  // every client's socket closes here, all at once
    const auto closed = std::chrono::steady_clock::now();
    // An unanswered request gives -1, not 0, so it keeps the wait going instead of passing for
    // drained.
    if (!waitFor([&] { return openConnections(host, port) == 0; }, std::chrono::seconds(60))) {
      std::cerr << "storm " << cycle << ": connections still open after 60 s\n";
    }
    // Includes the polling step, and comes to about 60 s when the wait timed out.
    c.drainSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - closed).count();
    std::this_thread::sleep_for(std::chrono::duration<double>(options.settleSeconds));
    c.afterCloseBytes = residentBytes(pid);
    std::cerr << "storm " << cycle << ": peak " << mib(c.peakBytes) << " MiB, after close "
              << mib(c.afterCloseBytes) << " MiB\n";
    figures.cycles.push_back(c);
  }
  return figures;
}

void printStorm(const StormOptions& options, const StormFigures& figures) {
  // The rate is cut to a whole number, so 2.5 prints as 2, and zero or less prints as "max".
  std::printf("tarvola-load storm: %d cycles of %d clients (%d tables x %d players), %.0f s writing at rate %s, "
              "%.0f s idle before each reading\n",
              options.cycles, options.load.tables * options.load.playersPerTable, options.load.tables,
              options.load.playersPerTable, options.writeSeconds,
              options.load.rate > 0 ? std::to_string(static_cast<int>(options.load.rate)).c_str() : "max",
              options.settleSeconds);
  std::printf("  server memory (VmRSS) before the first cycle  %.1f MiB\n", mib(figures.baselineBytes));
  std::printf("  cycle  clients  peak MiB  after close MiB  above before MiB  drained in s\n");
  for (size_t i = 0; i < figures.cycles.size(); ++i) {
    const StormCycle& c = figures.cycles[i];
    // Both sizes are doubles before the subtraction, so memory below the baseline shows as
    // negative instead of wrapping: 90 MiB after 100 MiB prints -10.0.
    std::printf("  %5zu  %7d  %8.1f  %15.1f  %16.1f  %12.2f\n", i + 1, c.clients, mib(c.peakBytes),
                mib(c.afterCloseBytes), mib(c.afterCloseBytes) - mib(figures.baselineBytes), c.drainSeconds);
  }
}

}  // namespace tarvola::load
