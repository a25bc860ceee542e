#include "bench/load/sweep.h"

#include <linux/magic.h>
#include <sys/vfs.h>

#include <chrono>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <thread>
#include <utility>

#include "bench/load/measured_servers.h"
#include "bench/load/polling.h"
#include "platform/process_usage.h"

namespace tarvola::load {

namespace {

struct Step {
  StepFigures figures;
  Verdict verdict = Verdict::kHeld;
  std::string loadAverage;
};

struct Configuration {
  std::string server;  // "tarvola-db" or "baseline"
  int threads = 1;     // the service's loops, the baseline's threads
  int clients = 0;
  int connected = 0;
  double connectSeconds = 0;
  double idleBytesPerConnection = -1;
  double bytesPerRecord = -1;
  std::vector<Step> steps;
  std::optional<double> lastHeld, firstFailed;
  std::string failure;  // the configuration could not run: why

  // The last step at this rate: the one that decided it, where a failed step was tried again.
  const Step* stepAt(double rate) const {
    for (auto s = steps.rbegin(); s != steps.rend(); ++s) {
      if (s->figures.askedRate == rate) return &*s;
    }
    return nullptr;
  }
};

const char* threadsWord(const Configuration& c) {
  if (c.server == "baseline") return c.threads == 1 ? "thread" : "threads";
  return c.threads == 1 ? "loop" : "loops";
}

double growthPer(uint64_t before, uint64_t after, int count) {
  return count > 0 && after > before ? double(after - before) / count : 0;
}

// A step that did not hold may leave the server with queues to work off: the next step starts once
// it is nearly idle (under a fifth of a core over 200 ms), or after 10 s.
void waitForQuiet(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  double before = cpuSeconds(pid);
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const double now = cpuSeconds(pid);
    if (before < 0 || now < 0 || now - before < 0.2 * 0.2) return;
    before = now;
  }
}

// One configuration: a fresh server, its clients connected once, the memory figures, then the
// ladder's steps.
Configuration runConfiguration(const SweepOptions& o, bool service, int threads, int clients) {
  Configuration c;
  c.server = service ? "tarvola-db" : "baseline";
  c.threads = threads;
  std::string error;
  std::unique_ptr<MeasuredServer> server =
      service ? startService(o.serviceProgram, threads, o.serverCpus, o.dataRoot, &error)
              : startBaseline(threads, o.serverCpus, &error);
  LoadOptions load;
  load.playersPerTable = o.playersPerTable;
  load.tables = (clients + o.playersPerTable - 1) / o.playersPerTable;
  load.threads = o.clientThreads;
  c.clients = load.tables * load.playersPerTable;
  if (!server) {
    c.failure = error;
    return c;
  }
  load.port = server->port();
  const pid_t pid = server->pid();
  std::cerr << c.server << " " << threads << ": connecting " << c.clients << " clients...\n";
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the service's start-up allocations first
  const uint64_t before = residentBytes(pid);
  LoadRun run(load);
  const auto connectStart = std::chrono::steady_clock::now();
  run.connectAll();
  waitFor([&] { return run.readyClients() + run.failedClients() >= run.totalClients(); }, std::chrono::seconds(180));
  c.connectSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - connectStart).count();
  c.connected = run.readyClients();
  if (c.connected == 0) {
    c.failure = "no client could connect, sign in and listen";
    return c;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const uint64_t idle = residentBytes(pid);
  c.idleBytesPerConnection = growthPer(before, idle, c.connected);
  // Every table writes its record once (the first write of table n comes at n / tables of a
  // second): what the records themselves cost.
  measureStep(run, pid, load.tables, 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  c.bytesPerRecord = growthPer(idle, residentBytes(pid), load.tables);

  RateLadder ladder(o.startRate, o.maxRate, o.refineSteps, o.maxSteps, o.retries);
  while (auto rate = ladder.next()) {
    Step s;
    s.figures = measureStep(run, pid, *rate, o.stepSeconds);
    s.verdict = judge(s.figures, o.limits);
    s.loadAverage = loadAverage();
    std::cerr << c.server << " " << threads << " x " << c.clients << " at " << *rate << "/s: "
              << verdictText(s.verdict) << ", " << static_cast<int64_t>(s.figures.eventsPerSecond()) << " events/s, p99 "
              << s.figures.p99Ms << " ms\n";
    ladder.record(s.verdict == Verdict::kHeld);
    c.steps.push_back(std::move(s));
    if (c.steps.back().verdict != Verdict::kHeld) waitForQuiet(pid);
  }
  c.lastHeld = ladder.lastHeld();
  c.firstFailed = ladder.firstFailed();
  return c;
}

std::string number(double value, const char* format) {
  if (value < 0) return "-";
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string ratio(double a, double b) { return a >= 0 && b > 0 ? number(a / b, "%.2f") : "-"; }

struct RowText {
  std::vector<std::string> cells;
};

// The cells of one step's row, in the order of kColumns.
RowText rowOf(const Configuration& c, const Step& s, const Configuration* baseline) {
  const StepFigures& f = s.figures;
  const Step* b = baseline ? baseline->stepAt(f.askedRate) : nullptr;
  const uint64_t missing = f.updatesSent - std::min(f.updatesSent, f.updatesAcked);
  return {{c.server,
           std::to_string(c.threads),
           std::to_string(c.clients),
           number(f.askedRate, "%.0f"),
           number(f.updatesPerSecond(), "%.0f"),
           number(f.eventsPerSecond(), "%.0f"),
           number(f.p50Ms, "%.2f"),
           number(f.p99Ms, "%.2f"),
           f.allAcked() ? "all" : std::to_string(missing) + "-short",
           number(f.serverCpuPercent(), "%.0f"),
           number(f.serverUsPerEvent(), "%.1f"),
           number(f.serverWaitPercent(), "%.0f"),
           number(f.clientCpuPercent(), "%.0f"),
           number(f.clientWaitPercent(), "%.0f"),
           number(f.bytesPerEvent(), "%.0f"),
           b ? ratio(f.eventsPerSecond(), b->figures.eventsPerSecond()) : "-",
           b ? ratio(f.serverUsPerEvent(), b->figures.serverUsPerEvent()) : "-",
           s.loadAverage,
           verdictText(s.verdict)}};
}

struct Column {
  const char* title;
  const char* csv;
  int width;  // negative: left-aligned
};

const Column kColumns[] = {
    {"server", "server", -10},          {"thr", "threads", 3},
    {"clients", "clients", 7},          {"rate/s", "rate_asked", 7},
    {"acked/s", "updates_acked_per_s", 7}, {"events/s", "events_per_s", 8},
    {"p50 ms", "p50_ms", 7},            {"p99 ms", "p99_ms", 8},
    {"acked", "acknowledged", 9},       {"srv CPU%", "server_cpu_percent", 8},
    {"us/event", "server_us_per_event", 8}, {"srv wait%", "server_run_queue_wait_percent", 9},
    {"cli CPU%", "client_cpu_percent", 8}, {"cli wait%", "client_run_queue_wait_percent", 9},
    {"B/event", "wire_bytes_per_event", 7}, {"ev/base", "events_ratio_to_baseline", 7},
    {"us/base", "cpu_ratio_to_baseline", 7}, {"load", "load_average", 5},
    {"verdict", "verdict", -14},
};

void printCells(const std::vector<std::string>& cells) {
  for (size_t i = 0; i < cells.size(); ++i) {
    std::printf(i == 0 ? "%*s" : "  %*s", kColumns[i].width, cells[i].c_str());
  }
  std::printf("\n");
}

void printHeader() {
  std::vector<std::string> titles;
  for (const Column& c : kColumns) titles.push_back(c.title);
  printCells(titles);
}

void printConfiguration(const Configuration& c, const Configuration* baseline) {
  if (!c.failure.empty()) {
    std::printf("# %s, %d %s, %d clients: not run: %s\n", c.server.c_str(), c.threads,
                threadsWord(c), c.clients, c.failure.c_str());
    return;
  }
  std::printf("# %s, %d %s, %d clients: %d connected in %.1f s; %s KiB per idle connection; %s bytes per record\n",
              c.server.c_str(), c.threads, threadsWord(c), c.clients, c.connected,
              c.connectSeconds, number(c.idleBytesPerConnection / 1024, "%.1f").c_str(),
              number(c.bytesPerRecord, "%.0f").c_str());
  for (const Step& s : c.steps) printCells(rowOf(c, s, baseline).cells);
  std::fflush(stdout);
}

class CsvFile {
 public:
  explicit CsvFile(const std::string& path) {
    if (path.empty()) return;
    out_.open(path);
    out_ << "connected,idle_bytes_per_connection,bytes_per_record";
    for (const Column& c : kColumns) out_ << "," << c.csv;
    out_ << "\n";
  }
  bool failed() const { return !out_.is_open() || !out_.good(); }
  void write(const Configuration& c, const Configuration* baseline) {
    if (!out_.is_open()) return;
    for (const Step& s : c.steps) {
      out_ << c.connected << "," << number(c.idleBytesPerConnection, "%.0f") << "," << number(c.bytesPerRecord, "%.0f");
      for (const std::string& cell : rowOf(c, s, baseline).cells) out_ << "," << cell;
      out_ << "\n";
    }
    out_.flush();
  }

 private:
  std::ofstream out_;
};

const Step* heldStep(const Configuration& c) { return c.lastHeld ? c.stepAt(*c.lastHeld) : nullptr; }

std::string saturationText(const Configuration& c) {
  if (!c.failure.empty()) return "not run";
  const Step* held = heldStep(c);
  std::string text = held ? number(held->figures.eventsPerSecond(), "%.0f") + " ev/s (rate " +
                                number(*c.lastHeld, "%.0f") + ", p99 " + number(held->figures.p99Ms, "%.1f") +
                                " ms, " + number(held->figures.serverUsPerEvent(), "%.1f") + " us/ev)"
                          : "none held";
  if (const Step* failed = c.firstFailed ? c.stepAt(*c.firstFailed) : nullptr) {
    text += "; failed at " + number(*c.firstFailed, "%.0f") + " (" + verdictText(failed->verdict) + ")";
  } else {
    text += "; no step failed";
  }
  return text;
}

double heldEvents(const Configuration* c) {
  const Step* s = c ? heldStep(*c) : nullptr;
  return s ? s->figures.eventsPerSecond() : -1;
}

// Where the service keeps its journal, and whether its flushes reach a disk: on a tmpfs they cost
// nothing, and the figures are the CPU's alone.
std::string dataPlace(const std::string& root) {
  const std::filesystem::path dir = root.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(root);
  struct statfs fs {};
  const bool memory = ::statfs(dir.c_str(), &fs) == 0 && fs.f_type == TMPFS_MAGIC;
  return dir.string() + (memory ? " (tmpfs: no disk flush)" : " (journal flushed to disk)");
}

}  // namespace

int runSweep(const SweepOptions& o) {
  std::printf("tarvola-load sweep: clients %s x loops %s, %d players per table, steps of %.0f s from %.0f updates/s; "
              "held = p99 <= %.0f ms, every update acknowledged, >= %.0f%% of its events delivered, no error; "
              "%d client threads; the service's data in %s; machine load average (1 min) %s\n",
              [&] {
                std::string s;
                for (int n : o.clients) s += (s.empty() ? "" : ",") + std::to_string(n);
                return s;
              }().c_str(),
              [&] {
                std::string s;
                for (int n : o.loops) s += (s.empty() ? "" : ",") + std::to_string(n);
                return s;
              }().c_str(),
              o.playersPerTable, o.stepSeconds, o.startRate, o.limits.p99Ms, 100 * o.limits.deliveredShare,
              o.clientThreads, dataPlace(o.dataRoot).c_str(), loadAverage().c_str());
  printHeader();
  CsvFile csv(o.csvFile);
  if (!o.csvFile.empty() && csv.failed()) {
    std::cerr << "cannot write " << o.csvFile << "\n";
    return 1;
  }
  const bool withService = !o.serviceProgram.empty();
  std::vector<Configuration> all;
  for (int clients : o.clients) {
    for (int threads : o.loops) {
      std::optional<Configuration> service, baseline;
      if (withService) service = runConfiguration(o, true, threads, clients);
      if (o.withBaseline) baseline = runConfiguration(o, false, threads, clients);
      const Configuration* b = baseline ? &*baseline : nullptr;
      if (service) {
        printConfiguration(*service, b);
        csv.write(*service, b);
        all.push_back(std::move(*service));
      }
      if (baseline) {
        printConfiguration(*baseline, nullptr);
        csv.write(*baseline, nullptr);
        all.push_back(std::move(*baseline));
      }
    }
  }

  std::printf("== saturation: the last step that held and the first that did not; machine load average (1 min) %s\n",
              loadAverage().c_str());
  std::map<std::pair<std::string, int>, const Configuration*> byKey;  // (server, clients) at 1 thread
  for (const Configuration& c : all) {
    if (c.threads == 1) byKey[{c.server, c.clients}] = &c;
  }
  bool allRan = true;
  for (const Configuration& c : all) {
    allRan = allRan && c.failure.empty();
    std::printf("%-10s  %3d  %7d  %s", c.server.c_str(), c.threads, c.clients, saturationText(c).c_str());
    if (c.server == "tarvola-db") {
      const Configuration* b = nullptr;
      for (const Configuration& other : all) {
        if (other.server == "baseline" && other.threads == c.threads && other.clients == c.clients) b = &other;
      }
      std::printf("  | %s x the baseline", ratio(heldEvents(&c), heldEvents(b)).c_str());
    }
    if (auto one = byKey.find({c.server, c.clients}); c.threads != 1 && one != byKey.end()) {
      std::printf("  | %s x 1 %s", ratio(heldEvents(&c), heldEvents(one->second)).c_str(),
                  c.server == "baseline" ? "thread" : "loop");
    }
    std::printf("\n");
  }
  return allRan ? 0 : 1;
}

}  // namespace tarvola::load
