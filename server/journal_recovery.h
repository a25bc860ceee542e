#pragma once
// Start-up of the durable store: the layout of the data directory and the recovery of its state
// (docs/server.md, "Data directory" and "Recovery").
//
// recoverDataDirectory() loads the snapshot and replays the journal files after it. A torn last
// record (a crash while appending) is dropped and the file truncated. Anything else it cannot
// read as written (damage, a record or snapshot of the wrong shape, a file it cannot read) is an
// error it returns, with the file and the reason: dropping it could lose acknowledged writes.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "db/node.h"
#include "server/storage_env.h"

namespace tarvola::server {

inline constexpr char kSnapshotFileName[] = "snapshot.json";

// "journal.<16 digits>.log"
std::string journalFileName(int64_t index);
// The journal files of dir by index, ascending (paths).
Status listJournalFiles(StorageEnv& env, const std::string& dir, std::map<int64_t, std::string>* files);

struct RecoveredState {
  db::NodePtr root;
  uint64_t revision = 0;
  std::map<std::string, std::string> devices;   // device -> hash of its secret
  std::map<std::string, std::string> bindings;  // device -> user
  int64_t lastJournal = -1;                     // the highest journal file replayed (-1: none)
};

struct Recovery {
  RecoveredState state;
  std::string error;  // non-empty: the directory cannot be used as it is; state is then incomplete
  bool ok() const { return error.empty(); }
};

Recovery recoverDataDirectory(StorageEnv& env, const std::string& dir, const std::function<void(const std::string&)>& log);

}  // namespace tarvola::server
