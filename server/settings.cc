#include "server/settings.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <boost/program_options.hpp>

#include "server/ordered_indexes.h"

namespace tarvola::server {

namespace po = boost::program_options;

namespace {

constexpr const char* kUsage = "usage: tarvola-db --listen HOST:PORT --data DIR [options]";

// The cores this process may run on (its CPU set, as taskset or a container gives it), at most 256.
int availableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  int cores = sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 0;
  if (cores < 1) cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(cores, 1, 256);
}

}  // namespace

std::string refusal(const std::string& why) {
  return "tarvola-db: " + why + "\n" + kUsage + " (tarvola-db --help lists the options)\n";
}

std::optional<Settings> parseSettings(int argc, const char* const* argv, std::string* message, int* exitCode) {
  Settings s;
  std::string config, speedSizes, logLevel = "info", indexes = "classifica:v";
  po::options_description options("tarvola-db options");
  options.add_options()
      ("help", "show this help")
      ("config", po::value(&config), "read further settings from this file (name = value lines)")
      ("listen", po::value(&s.listen)->default_value(s.listen), "HOST:PORT to listen on (port 0: any free port)")
      ("data", po::value(&s.dataDir), "data directory (journal, snapshot); required")
      ("rules", po::value(&s.rulesFile),
       "access rules file (docs/access-rules.md); without it the built-in db/default_access_rules.json: "
       "each user writes its own record, nobody reads passwords, operators write the rest")
      ("operator-key-file", po::value(&s.operatorKeyFile), "file holding the operator credential (default: TARVOLA_OPERATOR_KEY; neither: no operator access)")
      ("max-frame-bytes", po::value(&s.limits.maxFrameBytes)->default_value(s.limits.maxFrameBytes), "largest frame accepted")
      ("max-depth", po::value(&s.limits.maxDepth)->default_value(s.limits.maxDepth), "deepest path plus value (at most 32)")
      ("frames-per-second", po::value(&s.limits.framesPerSecond)->default_value(s.limits.framesPerSecond), "per-connection frame rate (0: unlimited)")
      ("burst", po::value(&s.limits.burst)->default_value(s.limits.burst), "per-connection burst of frames")
      ("idle-timeout-ms", po::value(&s.limits.idleTimeoutMs)->default_value(s.limits.idleTimeoutMs), "drop a connection silent this long (pings at half)")
      ("max-outgoing-bytes", po::value(&s.limits.maxOutgoingBytes)->default_value(s.limits.maxOutgoingBytes), "queued output per connection before it is dropped")
      ("max-subscriptions", po::value(&s.limits.maxSubscriptions)->default_value(s.limits.maxSubscriptions), "subscriptions per connection")
      ("max-on-disconnect", po::value(&s.limits.maxOnDisconnect)->default_value(s.limits.maxOnDisconnect), "on-disconnect registrations per connection")
      ("log-level", po::value(&logLevel)->default_value(logLevel), "info: start-up, refusals and closes for abuse; debug: also why each connection ended")
      ("loops", po::value(&s.loops), "event loops, each serving its share of the connections (1..256; default: the cores this process may run on)")
      ("login-threads", po::value(&s.loginThreads)->default_value(s.loginThreads), "threads that check login passwords (1..64; 64 MiB each while checking)")
      ("snapshot-interval-s", po::value(&s.snapshotIntervalS)->default_value(s.snapshotIntervalS), "seconds between snapshots (when anything was written)")
      ("snapshot-records", po::value(&s.snapshotRecords)->default_value(s.snapshotRecords), "journal records that force a snapshot sooner")
      ("indexes", po::value(&indexes)->default_value(indexes),
       "NODE:CHILD,...: nodes whose children the service keeps ordered by that child, so that ordered queries on them cost the rows they return (empty: none)")
      ("speed-file-sizes", po::value(&speedSizes), "comma-separated sizes in bytes of the test files /speed/1.bin, /speed/2.bin, ...");
  po::variables_map vm;
  try {
    po::store(po::parse_command_line(argc, argv, options), vm);
    if (vm.count("config")) {
      std::ifstream in(vm["config"].as<std::string>());
      if (!in) throw po::error("cannot read the config file " + vm["config"].as<std::string>());
      po::store(po::parse_config_file(in, options), vm);
    }
    po::notify(vm);
  } catch (const po::error& e) {
    *message = refusal(e.what());
    *exitCode = 2;
    return std::nullopt;
  }
  if (vm.count("help")) {
    std::ostringstream out;
    out << kUsage << "\n" << options;
    *message = out.str();
    *exitCode = 0;
    return std::nullopt;
  }
  auto bad = [&](std::string why) -> std::optional<Settings> {
    *message = refusal(why);
    *exitCode = 2;
    return std::nullopt;
  };
  if (s.dataDir.empty()) return bad("--data DIR is required");
  if (std::string why; !parseIndexList(indexes, &s.indexes, &why)) return bad("--indexes: " + why);
  if (s.limits.maxDepth < 1 || s.limits.maxDepth > 32) return bad("--max-depth must be 1..32");
  if (s.limits.maxFrameBytes < 1024) return bad("--max-frame-bytes must be at least 1024");
  if (s.limits.idleTimeoutMs < 1000) return bad("--idle-timeout-ms must be at least 1000");
  if (s.loginThreads < 1 || s.loginThreads > 64) return bad("--login-threads must be 1..64");
  if (!vm.count("loops")) s.loops = availableCores();
  if (s.loops < 1 || s.loops > 256) return bad("--loops must be 1..256");
  if (logLevel != "info" && logLevel != "debug") return bad("--log-level must be info or debug");
  s.logConnectionEnds = logLevel == "debug";
  if (!s.operatorKeyFile.empty()) {
    std::ifstream in(s.operatorKeyFile, std::ios::binary);
    if (!in) return bad("--operator-key-file: cannot read " + s.operatorKeyFile);
    std::ostringstream text;
    text << in.rdbuf();
    s.operatorKey = text.str();
    // One line: the end of line an editor adds is not part of the credential.
    while (!s.operatorKey.empty() && (s.operatorKey.back() == '\n' || s.operatorKey.back() == '\r')) {
      s.operatorKey.pop_back();
    }
    if (s.operatorKey.empty()) return bad("--operator-key-file: the file is empty");
  } else if (const char* key = std::getenv("TARVOLA_OPERATOR_KEY")) {
    s.operatorKey = key;
  }
  if (!speedSizes.empty()) {
    s.speedFileSizes.clear();
    std::stringstream list(speedSizes);
    std::string item;
    while (std::getline(list, item, ',')) {
      try {
        size_t used = 0;
        unsigned long long size = std::stoull(item, &used);
        if (used != item.size() || size > (64ull << 20)) throw std::invalid_argument(item);
        s.speedFileSizes.push_back(size);
      } catch (const std::exception&) {
        return bad("--speed-file-sizes: bad size '" + item + "' (bytes, at most 64 MiB)");
      }
    }
  }
  return s;
}

}  // namespace tarvola::server
