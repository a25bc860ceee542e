// tarvola-load: load of simulated card tables on a tarvola-db service, with the figures the
// service is judged by, and the same load on a bare WebSocket broadcast server as a baseline.
//
//   tarvola-load --spawn-server build/server/tarvola-db --tables 1250 --rate 3000 --with-baseline
//   tarvola-load --server ws://127.0.0.1:7420/ --server-pid PID --tables 100 --rate 0
//   tarvola-load --spawn-server build/server/tarvola-db --tables 250 --storm 3 --duration 2
//
// Loopback only. Runs are bounded by --duration (seconds, default 10) and --storm (cycles, at most 20).
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <boost/program_options.hpp>

#include "bench/load/baseline_server.h"
#include "bench/load/load_clients.h"
#include "bench/load/polling.h"
#include "platform/process_usage.h"
#include "bench/load/storm.h"
#include "net/websocket_url.h"
#include "platform/service_process.h"

namespace po = boost::program_options;
using namespace tarvola::load;
using tarvola::ServiceProcess;
using tarvola::cpuSeconds;
using tarvola::residentBytes;

namespace {

struct Figures {
  std::string name;
  int clients = 0;
  double seconds = 0;
  double updatesPerSecond = 0;
  double eventsPerSecond = 0;
  double p50Ms = 0, p99Ms = 0, maxMs = 0;
  double bytesPerEvent = 0;
  double idleBytesPerConnection = 0;
  double serverMiB = 0;
  double serverCpuPercent = -1;  // of one core, over the writing window
  double clientCpuPercent = 0;   // this process, the same window
  uint64_t errors = 0;
  int failedClients = 0;
};

double percentile(std::vector<uint32_t>& v, double p) {
  if (v.empty()) return 0;
  size_t k = std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1)));
  std::nth_element(v.begin(), v.begin() + k, v.end());
  return v[k] / 1000.0;
}

// The machine's load average over the last minute: other work shares the cores with the figures.
std::string loadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string oneMinute;
  in >> oneMinute;
  return oneMinute.empty() ? "unknown" : oneMinute;
}

std::optional<Figures> runLoad(const std::string& name, LoadOptions options, pid_t serverPid, double seconds) {
  Figures f;
  f.name = name;
  const uint64_t before = serverPid > 0 ? residentBytes(serverPid) : 0;
  LoadRun run(options);
  f.clients = run.totalClients();
  std::cerr << name << ": connecting " << f.clients << " clients...\n";
  run.connectAll();
  if (!waitFor([&] { return run.readyClients() + run.failedClients() >= run.totalClients(); },
               std::chrono::seconds(180))) {
    std::cerr << name << ": only " << run.readyClients() << " clients ready after 180 s\n";
  }
  f.failedClients = run.totalClients() - run.readyClients();
  std::this_thread::sleep_for(std::chrono::seconds(1));  // let the service settle before sampling memory
  const uint64_t idle = serverPid > 0 ? residentBytes(serverPid) : 0;
  if (run.readyClients() > 0 && idle > before) f.idleBytesPerConnection = double(idle - before) / run.readyClients();
  std::cerr << name << ": " << run.readyClients() << " ready; writing for " << seconds << " s...\n";
  const double serverCpuStart = serverPid > 0 ? cpuSeconds(serverPid) : -1;
  const double clientCpuStart = cpuSeconds(::getpid());
  const auto start = std::chrono::steady_clock::now();
  run.startWriting();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const uint64_t loaded = serverPid > 0 ? residentBytes(serverPid) : 0;
  run.stopWriting();
  f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double serverCpuEnd = serverPid > 0 ? cpuSeconds(serverPid) : -1;
  if (serverCpuStart >= 0 && serverCpuEnd >= 0) f.serverCpuPercent = 100 * (serverCpuEnd - serverCpuStart) / f.seconds;
  f.clientCpuPercent = 100 * (cpuSeconds(::getpid()) - clientCpuStart) / f.seconds;
  LoadCounters c = run.finish();
  f.updatesPerSecond = c.updatesAcked / f.seconds;
  f.eventsPerSecond = c.eventsDelivered / f.seconds;
  f.p50Ms = percentile(c.latencyUs, 0.50);
  f.p99Ms = percentile(c.latencyUs, 0.99);
  f.maxMs = c.latencyUs.empty() ? 0 : *std::max_element(c.latencyUs.begin(), c.latencyUs.end()) / 1000.0;
  f.bytesPerEvent = c.eventsDelivered ? double(c.bytesReceived) / c.eventsDelivered : 0;
  f.serverMiB = loaded / 1048576.0;
  f.errors = c.errors;
  return f;
}

void print(const Figures& f) {
  std::printf("== %s\n", f.name.c_str());
  std::printf("  clients connected      %d (%d failed)\n", f.clients - f.failedClients, f.failedClients);
  std::printf("  updates/s (acked)      %.0f\n", f.updatesPerSecond);
  std::printf("  events delivered/s     %.0f\n", f.eventsPerSecond);
  std::printf("  latency p50/p99/max    %.2f / %.2f / %.2f ms\n", f.p50Ms, f.p99Ms, f.maxMs);
  std::printf("  bytes on the wire/event %.0f (received by clients, all frames, per delivered event)\n", f.bytesPerEvent);
  std::printf("  server memory          %.1f MiB under load; %.1f KiB per idle connection\n", f.serverMiB,
              f.idleBytesPerConnection / 1024);
  if (f.serverCpuPercent >= 0) {
    std::printf("  server CPU             %.0f%% of one core over the writing (the load tool: %.0f%%)\n",
                f.serverCpuPercent, f.clientCpuPercent);
  }
  std::printf("  errors                 %llu\n", static_cast<unsigned long long>(f.errors));
}

void raiseFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
}

// A tarvola-db started for the run on port 0, with a temporary data folder removed afterwards.
struct SpawnedService {
  std::filesystem::path dataDir;
  std::unique_ptr<ServiceProcess> process;
  ~SpawnedService() {
    process.reset();
    if (!dataDir.empty()) std::filesystem::remove_all(dataDir);
  }
};

std::unique_ptr<SpawnedService> spawnService(const std::string& program, int threads, std::string* error) {
  auto spawned = std::make_unique<SpawnedService>();
  spawned->dataDir = std::filesystem::temp_directory_path() / ("tarvola-load-" + std::to_string(::getpid()));
  std::filesystem::create_directories(spawned->dataDir / "data");
  // The simulated players are signed-in devices, not logged-in users: the service they load
  // lets every signed-in device read and write.
  const auto rulesFile = spawned->dataDir / "devices-rules.json";
  std::ofstream(rulesFile) << R"({"version":1,"rules":{"":{"read":"auth.device != null","write":"auth.device != null"}}})";
  std::vector<std::string> argv = {program, "--listen", "127.0.0.1:0", "--data", (spawned->dataDir / "data").string(),
                                   "--rules", rulesFile.string()};
  // The service runs one network thread unless told otherwise; the option is passed only when
  // asked for, so that a service without it still runs.
  if (threads != 1) argv.insert(argv.end(), {"--threads", std::to_string(threads)});
  spawned->process = ServiceProcess::start({argv, "", false, std::chrono::seconds(30)}, error);
  if (!spawned->process) return nullptr;
  return spawned;
}

}  // namespace

int main(int argc, char** argv) {
  po::options_description desc("tarvola-load options");
  std::string server, spawn;
  int serverPid = 0, threads = 1, serveBaseline = -1, stormCycles = 0;
  double duration = 10;
  bool withBaseline = false, baselineOnly = false;
  LoadOptions o;
  desc.add_options()("help", "this text")
      ("server", po::value(&server), "ws://127.0.0.1:PORT/ of a running service")
      ("server-pid", po::value(&serverPid), "its process id, for the memory and CPU figures")
      ("spawn-server", po::value(&spawn), "start this tarvola-db binary on port 0 with a temporary data folder")
      ("tables", po::value(&o.tables)->default_value(10), "tables simulated")
      ("players-per-table", po::value(&o.playersPerTable)->default_value(8), "clients per table")
      ("rate", po::value(&o.rate)->default_value(1000), "updates per second over all tables; 0: as fast as acks return")
      ("duration", po::value(&duration)->default_value(10), "seconds of writing (at most 120)")
      ("threads", po::value(&threads)->default_value(1),
       "network threads of the server: the baseline's, and passed on to a spawned tarvola-db when not 1")
      ("client-threads", po::value(&o.threads)->default_value(4), "io threads of the simulated clients")
      ("with-baseline", po::bool_switch(&withBaseline), "then run the same load on the baseline broadcast server")
      ("baseline-only", po::bool_switch(&baselineOnly), "run the load on the baseline server only")
      ("storm", po::value(&stormCycles)->default_value(0),
       "instead of a load: this many cycles (at most 20) of every client connecting, writing for --duration "
       "seconds and closing at once, with the service's memory before, at the peak and after each close")
      ("serve-baseline", po::value(&serveBaseline), "internal: run the baseline server on this port");
  po::variables_map vm;
  try {
    po::store(po::parse_command_line(argc, argv, desc), vm);
    po::notify(vm);
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n" << desc;
    return 2;
  }
  if (vm.count("help")) {
    std::cout << desc;
    return 0;
  }
  raiseFileLimit();
  if (threads < 1 || threads > 256) {
    std::cerr << "--threads must be 1..256\n";
    return 2;
  }
  if (serveBaseline >= 0) return runBaselineServer(static_cast<uint16_t>(serveBaseline), threads);
  duration = std::clamp(duration, 1.0, 120.0);
  stormCycles = std::clamp(stormCycles, 0, 20);

  std::vector<Figures> results;
  if (!baselineOnly) {
    std::unique_ptr<SpawnedService> spawned;
    pid_t pid = serverPid;
    if (!spawn.empty()) {
      std::string error;
      spawned = spawnService(spawn, threads, &error);
      if (!spawned) {
        std::cerr << error << "\n";
        return 1;
      }
      o.port = std::to_string(spawned->process->port());
      pid = spawned->process->pid();
    } else if (!server.empty()) {
      const std::optional<tarvola::net::WebSocketUrl> url = tarvola::net::parseWebSocketUrl(server);
      if (!url || url->host != "127.0.0.1") {
        std::cerr << "--server must be ws://127.0.0.1:PORT/ (loopback only)\n";
        return 2;
      }
      o.port = url->port;
    } else {
      std::cerr << "give --server, --spawn-server or --baseline-only\n" << desc;
      return 2;
    }
    if (stormCycles > 0) {
      if (pid <= 0) {
        std::cerr << "--storm reads the service's memory: give --server-pid or --spawn-server\n";
        return 2;
      }
      StormOptions storm{.load = o, .cycles = stormCycles, .writeSeconds = duration};
      std::printf("machine load average (1 min) at the start: %s\n", loadAverage().c_str());
      std::string error;
      auto figures = runStorm(storm, pid, &error);
      if (!figures) {
        std::cerr << error << "\n";
        return 1;
      }
      printStorm(storm, *figures);
      return 0;
    }
    if (auto f = runLoad("tarvola-db", o, pid, duration)) results.push_back(*f);
  }
  if (withBaseline || baselineOnly) {
    std::string error;
    std::unique_ptr<ServiceProcess> baseline = ServiceProcess::start(
        {{std::filesystem::canonical("/proc/self/exe").string(), "--serve-baseline", "0", "--threads",
          std::to_string(threads)},
         "", false, std::chrono::seconds(30)},
        &error);
    if (!baseline) {
      std::cerr << error << "\n";
      return 1;
    }
    LoadOptions b = o;
    b.port = std::to_string(baseline->port());
    if (auto f = runLoad("baseline broadcast server", b, baseline->pid(), duration)) results.push_back(*f);
  }
  std::printf("tarvola-load: %d tables x %d players, rate %s, %.0f s, %d server thread(s), %d client threads; "
              "machine load average (1 min) %s\n",
              o.tables, o.playersPerTable, o.rate > 0 ? std::to_string(static_cast<int>(o.rate)).c_str() : "max",
              duration, threads, o.threads, loadAverage().c_str());
  for (const auto& f : results) print(f);
  if (results.size() == 2 && results[1].eventsPerSecond > 0) {
    const Figures& s = results[0];
    const Figures& b = results[1];
    std::printf("== ratio tarvola-db / baseline\n");
    std::printf("  events/s %.2f   updates/s %.2f   p99 %.2f   bytes/event %.2f   idle memory/connection %.2f",
                s.eventsPerSecond / b.eventsPerSecond, s.updatesPerSecond / std::max(1.0, b.updatesPerSecond),
                b.p99Ms > 0 ? s.p99Ms / b.p99Ms : 0, b.bytesPerEvent > 0 ? s.bytesPerEvent / b.bytesPerEvent : 0,
                b.idleBytesPerConnection > 0 ? s.idleBytesPerConnection / b.idleBytesPerConnection : 0);
    if (s.serverCpuPercent >= 0 && b.serverCpuPercent > 0) std::printf("   server CPU %.2f", s.serverCpuPercent / b.serverCpuPercent);
    std::printf("\n");
  }
  return 0;
}
