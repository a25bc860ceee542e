// tarvola-load: load of simulated card tables on a tarvola-db service, with the figures the
// service is judged by, and the same load on a bare WebSocket broadcast server as a baseline.
//
//   tarvola-load --spawn-server build/server/tarvola-db --tables 1250 --rate 3000 --with-baseline
//   tarvola-load --server ws://127.0.0.1:7420/ --server-pid PID --tables 100 --rate 0
//   tarvola-load --spawn-server build/server/tarvola-db --tables 250 --storm 3 --duration 2
//   tarvola-load --spawn-server build/server/tarvola-db --sweep --loops 1,2,4,8 --duration 5 --csv sweep.csv
//
// Loopback only. Runs are bounded by --duration (seconds, default 10) and --storm (cycles, at most 20).
#include <sched.h>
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
#include "bench/load/load_step.h"
#include "bench/load/measured_servers.h"
#include "bench/load/polling.h"
#include "bench/load/storm.h"
#include "bench/load/sweep.h"
#include "bench/load/sweep_plan.h"
#include "net/websocket_url.h"
#include "platform/process_usage.h"

namespace po = boost::program_options;
using namespace tarvola::load;
using tarvola::residentBytes;

namespace {

struct Figures {
  std::string name;
  int clients = 0;
  int failedClients = 0;
  StepFigures step;
  double idleBytesPerConnection = 0;
  double serverMiB = 0;
};

std::optional<Figures> runLoad(const std::string& name, const LoadOptions& options, pid_t serverPid, double seconds) {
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
  f.step = measureStep(run, serverPid, options.rate, seconds);
  f.serverMiB = serverPid > 0 ? residentBytes(serverPid) / 1048576.0 : 0;
  return f;
}

void print(const Figures& f) {
  const StepFigures& s = f.step;
  std::printf("== %s\n", f.name.c_str());
  std::printf("  clients connected      %d (%d failed)\n", f.clients - f.failedClients, f.failedClients);
  std::printf("  updates/s (acked)      %.0f (%s)\n", s.updatesPerSecond(),
              s.allAcked() ? "every update acknowledged"
                           : (std::to_string(s.updatesSent - std::min(s.updatesSent, s.updatesAcked)) +
                              " of " + std::to_string(s.updatesSent) + " not acknowledged")
                                 .c_str());
  std::printf("  events delivered/s     %.0f\n", s.eventsPerSecond());
  std::printf("  latency p50/p99/max    %.2f / %.2f / %.2f ms\n", s.p50Ms, s.p99Ms, s.maxMs);
  std::printf("  bytes on the wire/event %.0f (received by clients, all frames, per delivered event)\n",
              s.bytesPerEvent());
  std::printf("  server memory          %.1f MiB under load; %.1f KiB per idle connection\n", f.serverMiB,
              f.idleBytesPerConnection / 1024);
  if (s.serverCpuSeconds >= 0) {
    std::printf("  server CPU             %.0f%% of one core, %.1f us per delivered event (the load tool: %.0f%%)\n",
                s.serverCpuPercent(), s.serverUsPerEvent(), s.clientCpuPercent());
  }
  std::printf("  errors                 %llu\n", static_cast<unsigned long long>(s.errors));
}

// Raises the soft limit on open files to the hard one, which needs no privilege. Each simulated
// client holds a socket: 1250 tables of 8 players need 10000 descriptors.
void raiseFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
}

// Half the CPUs this process may use, at least 2: the clients' share of a machine they split
// with the server.
int defaultClientThreads() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 4;
  return std::max(2, CPU_COUNT(&set) / 2);
}

std::optional<std::vector<int>> cpuOption(const po::variables_map& vm, const char* name) {
  if (!vm.count(name)) return std::nullopt;
  std::string error;
  auto cpus = parseCpuList(vm[name].as<std::string>(), &error);
  if (!cpus) throw po::error(std::string("--") + name + ": " + error);
  return cpus;
}

}  // namespace

int main(int argc, char** argv) {
  po::options_description desc("tarvola-load options");
  std::string server, spawn, loopsText, clientsText, csvFile, dataRoot;
  int serverPid = 0, threads = 0, clientThreads = 0, serveBaseline = -1, stormCycles = 0;
  double duration = 10;
  bool withBaseline = false, baselineOnly = false, sweep = false, noBaseline = false;
  LoadOptions o;
  SweepOptions sw;
  desc.add_options()("help", "this text")
      ("server", po::value(&server), "ws://127.0.0.1:PORT/ of a running service")
      ("server-pid", po::value(&serverPid), "its process id, for the memory and CPU figures")
      ("spawn-server", po::value(&spawn), "start this tarvola-db binary on port 0 with a temporary data folder")
      ("data-root", po::value(&dataRoot),
       "make that data folder in this directory (default: $TMPDIR or /tmp); on a tmpfs such as /dev/shm the "
       "journal's flushes cost nothing, which takes the disk out of the figures")
      ("tables", po::value(&o.tables)->default_value(10), "tables simulated")
      ("players-per-table", po::value(&o.playersPerTable)->default_value(8), "clients per table")
      ("rate", po::value(&o.rate)->default_value(1000), "updates per second over all tables; 0: as fast as acks return")
      ("duration", po::value(&duration)->default_value(10), "seconds of writing (at most 120); per step with --sweep")
      ("loops", po::value(&loopsText),
       "event loops of a spawned tarvola-db, passed on as --loops N (with --sweep a list, e.g. 1,2,4,8)")
      ("threads", po::value(&threads),
       "threads of the baseline server (default: as many as --loops, else 1)")
      ("client-threads", po::value(&clientThreads), "io threads of the simulated clients (default: half the CPUs)")
      ("with-baseline", po::bool_switch(&withBaseline), "then run the same load on the baseline broadcast server")
      ("baseline-only", po::bool_switch(&baselineOnly), "run the load on the baseline server only")
      ("storm", po::value(&stormCycles)->default_value(0),
       "instead of a load: this many cycles (at most 20) of every client connecting, writing for --duration "
       "seconds and closing at once, with the service's memory before, at the peak and after each close")
      ("sweep", po::bool_switch(&sweep),
       "instead of one load: every count of --clients x every number of --loops, the service and the baseline with "
       "the same threads, each stepped up in rate until it no longer holds")
      ("clients", po::value(&clientsText)->default_value("800,2000,5000,10000"), "with --sweep: the client counts")
      ("start-rate", po::value(&sw.startRate)->default_value(1000), "with --sweep: the first step's updates/s")
      ("max-rate", po::value(&sw.maxRate)->default_value(512000), "with --sweep: no step above this rate")
      ("refine", po::value(&sw.refineSteps)->default_value(1),
       "with --sweep: steps between the last rate that held and the first that did not")
      ("max-steps", po::value(&sw.maxSteps)->default_value(16), "with --sweep: at most this many steps per configuration")
      ("retries", po::value(&sw.retries)->default_value(1),
       "with --sweep: a step that did not hold is tried this many more times before it counts as failed")
      ("p99-limit", po::value(&sw.limits.p99Ms)->default_value(10), "with --sweep: a step holds up to this p99 (ms)")
      ("no-baseline", po::bool_switch(&noBaseline), "with --sweep: the service alone")
      ("csv", po::value(&csvFile), "with --sweep: also write the rows to this CSV file")
      ("server-cpus", po::value<std::string>(), "run the servers on these CPUs (taskset -c form: 0-3,8)")
      ("client-cpus", po::value<std::string>(), "run the clients (this process) on these CPUs")
      ("serve-baseline", po::value(&serveBaseline), "internal: run the baseline server on this port");
  po::variables_map vm;
  std::optional<std::vector<int>> loops, serverCpus, clientCpus;
  try {
    po::store(po::parse_command_line(argc, argv, desc), vm);
    po::notify(vm);
    serverCpus = cpuOption(vm, "server-cpus");
    clientCpus = cpuOption(vm, "client-cpus");
    std::string error;
    if (!loopsText.empty() && !(loops = parseCountList(loopsText, 256, &error))) throw po::error("--loops: " + error);
    if (loops && loops->size() > 1 && !sweep) throw po::error("--loops: a list is for --sweep; give one number");
    if (sweep) {
      auto clients = parseCountList(clientsText, 100000, &error);
      if (!clients) throw po::error("--clients: " + error);
      sw.clients = *clients;
    }
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n" << desc;
    return 2;
  }
  if (vm.count("help")) {
    std::cout << desc;
    return 0;
  }
  raiseFileLimit();
  if (threads == 0) threads = loops ? loops->front() : 1;
  if (threads < 1 || threads > 256) {
    std::cerr << "--threads must be 1..256\n";
    return 2;
  }
  if (serveBaseline >= 0) return runBaselineServer(static_cast<uint16_t>(serveBaseline), threads);
  if (clientCpus) {
    std::string error;
    if (!confineSelf(*clientCpus, &error)) {
      std::cerr << error << "\n";
      return 1;
    }
  }
  o.threads = clientThreads > 0 ? clientThreads : defaultClientThreads();
  duration = std::clamp(duration, 1.0, 120.0);
  stormCycles = std::clamp(stormCycles, 0, 20);

  if (sweep) {
    if (spawn.empty() && !baselineOnly) {
      std::cerr << "--sweep starts its servers: give --spawn-server or --baseline-only\n";
      return 2;
    }
    sw.serviceProgram = baselineOnly ? "" : spawn;
    sw.withBaseline = !noBaseline;
    sw.loops = loops ? *loops : std::vector<int>{1};
    sw.playersPerTable = o.playersPerTable;
    sw.clientThreads = o.threads;
    sw.stepSeconds = duration;
    sw.serverCpus = serverCpus;
    sw.csvFile = csvFile;
    sw.dataRoot = dataRoot;
    return runSweep(sw);
  }

  std::vector<Figures> results;
  if (!baselineOnly) {
    std::unique_ptr<MeasuredServer> spawned;
    pid_t pid = serverPid;
    if (!spawn.empty()) {
      std::string error;
      spawned = startService(spawn, loops ? loops->front() : 0, serverCpus, dataRoot, &error);
      if (!spawned) {
        std::cerr << error << "\n";
        return 1;
      }
      o.port = spawned->port();
      pid = spawned->pid();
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
    std::unique_ptr<MeasuredServer> baseline = startBaseline(threads, serverCpus, &error);
    if (!baseline) {
      std::cerr << error << "\n";
      return 1;
    }
    LoadOptions b = o;
    b.port = baseline->port();
    if (auto f = runLoad("baseline broadcast server", b, baseline->pid(), duration)) results.push_back(*f);
  }
  std::printf("tarvola-load: %d tables x %d players, rate %s, %.0f s, %s loop(s), baseline %d thread(s), %d client "
              "threads; machine load average (1 min) %s\n",
              o.tables, o.playersPerTable, o.rate > 0 ? std::to_string(static_cast<int>(o.rate)).c_str() : "max",
              duration, loops ? std::to_string(loops->front()).c_str() : "default", threads, o.threads,
              loadAverage().c_str());
  for (const auto& f : results) print(f);
  if (results.size() == 2 && results[1].step.eventsPerSecond() > 0) {
    const StepFigures& s = results[0].step;
    const StepFigures& b = results[1].step;
    std::printf("== ratio tarvola-db / baseline\n");
    std::printf("  events/s %.2f   updates/s %.2f   p99 %.2f   bytes/event %.2f   idle memory/connection %.2f",
                s.eventsPerSecond() / b.eventsPerSecond(), s.updatesPerSecond() / std::max(1.0, b.updatesPerSecond()),
                b.p99Ms > 0 ? s.p99Ms / b.p99Ms : 0, b.bytesPerEvent() > 0 ? s.bytesPerEvent() / b.bytesPerEvent() : 0,
                results[1].idleBytesPerConnection > 0
                    ? results[0].idleBytesPerConnection / results[1].idleBytesPerConnection
                    : 0);
    if (s.serverUsPerEvent() >= 0 && b.serverUsPerEvent() > 0) {
      std::printf("   server CPU per event %.2f", s.serverUsPerEvent() / b.serverUsPerEvent());
    }
    std::printf("\n");
  }
  return 0;
}
