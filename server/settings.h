#pragma once
// Settings of tarvola-db: command-line flags, optionally a config file with the same names
// (name = value lines). docs/server.md lists them with their defaults.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/default_access_rules.h"  // kDefaultAccessRules, the access rules without --rules
#include "db/path.h"
#include "server/service_core.h"

namespace tarvola::server {

struct Settings {
  std::string listen = "127.0.0.1:7420";
  std::string dataDir;
  std::string rulesFile;  // empty: the built-in default (db/default_access_rules.json)
  CoreLimits limits;
  std::string operatorKeyFile;  // empty: TARVOLA_OPERATOR_KEY from the environment
  // The operator credential read from operatorKeyFile or the environment; empty: operator access
  // disabled. The program hands it to the core (which keeps only a digest) and wipes this copy.
  std::string operatorKey;
  // Threads that check login passwords (1..64); each check at the clients' cost takes 64 MiB.
  int loginThreads = 2;
  // Event loops (1..256), each with its share of the connections; by default the cores available.
  int loops = 0;
  // --log-level debug: also log every WebSocket connection that ends and why (off by default:
  // one line per connection is too much for a busy service's log).
  bool logConnectionEnds = false;
  // The ordered indexes kept (NODE:CHILD, comma-separated): the rankings by respect by default.
  std::vector<std::pair<db::Path, db::Path>> indexes;
  int64_t snapshotIntervalS = 300;
  uint64_t snapshotRecords = 100000;
  std::vector<size_t> speedFileSizes = {51200,  102400, 153600, 204800, 256000, 307200,
                                        358400, 409600, 460800, 512000, 563200};
};

// Parses argv. Returns nothing and fills *message (help text or the error) when the program should
// exit; *exitCode is then 0 for --help and 2 for a bad command line.
// A refused command line is answered "tarvola-db: <why>" and the usage line (refusal()).
std::optional<Settings> parseSettings(int argc, const char* const* argv, std::string* message, int* exitCode);
// "tarvola-db: <why>", then the usage line: what a bad command line prints on standard error.
std::string refusal(const std::string& why);

}  // namespace tarvola::server
