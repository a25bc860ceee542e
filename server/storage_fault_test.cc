// What the durable store does when the disk fails: every fault leaves a data directory that opens
// again with every acknowledged write in it, and the writer reports the failure (the service then
// stops) instead of acknowledging what is not on disk. Recovery reports what it cannot read as an
// error value.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include "server/faulty_storage_env.h"
#include "server/journal_format.h"
#include "server/journal_recovery.h"
#include "server/journal_store.h"
#include "server/testing/server_process.h"

namespace tarvola::server {
namespace {

using Json = nlohmann::json;
using Op = FaultyStorageEnv::Op;

db::WriteBatch setBatch(const std::string& path, const Json& value) {
  db::WriteBatch batch;
  std::string error;
  EXPECT_TRUE(db::makeSetBatch(*db::parsePath(path), value, &batch, &error)) << error;
  return batch;
}

// The core's side of a store: what the writer posts runs when the test drains it, and the test
// waits for the writer's answer, an acknowledgement or the fatal report, without a clock.
class Harness {
 public:
  explicit Harness(StorageEnv& env, const std::string& dir) {
    std::string error;
    store_ = JournalStore::open(
        env, dir,
        [this](std::function<void()> fn) {
          std::lock_guard lock(mutex_);
          posted_.push_back(std::move(fn));
          changed_.notify_all();
        },
        [this](const std::string& reason) {
          std::lock_guard lock(mutex_);
          fatal_ = reason;
          changed_.notify_all();
        },
        [this](const std::string& line) {
          std::lock_guard lock(mutex_);
          log_.push_back(line);
        },
        &error);
    EXPECT_TRUE(store_) << error;
  }

  JournalStore& store() { return *store_; }
  bool failed() {
    std::lock_guard lock(mutex_);
    return !fatal_.empty();
  }
  std::string fatal() {
    std::lock_guard lock(mutex_);
    return fatal_;
  }
  std::vector<std::string> log() {
    std::lock_guard lock(mutex_);
    return log_;
  }

  // Waits until everything queued is durable or the writer has failed. False: it failed.
  bool settle() {
    while (true) {
      std::deque<std::function<void()>> run;
      {
        std::unique_lock lock(mutex_);
        // A bound only so that a broken writer fails the test instead of hanging it.
        changed_.wait_for(lock, std::chrono::seconds(60), [&] { return !posted_.empty() || !fatal_.empty(); });
        run.swap(posted_);
        if (run.empty() && !fatal_.empty()) return false;
        if (run.empty()) {
          ADD_FAILURE() << "the writer neither acknowledged nor failed";
          return false;
        }
      }
      for (auto& fn : run) fn();
      if (store_->durableTicket() >= store_->queuedTicket()) return true;
    }
  }

  // Stops the writer and the snapshot thread (what the process's exit does).
  void stop() { store_.reset(); }

 private:
  std::unique_ptr<JournalStore> store_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> posted_;
  std::string fatal_;
  std::vector<std::string> log_;
};

// What a workload wrote and which of it was acknowledged.
struct Written {
  std::map<std::string, Json> acknowledged;  // path -> value
  std::map<std::string, Json> unacknowledged;
  std::set<std::string> acknowledgedDevices;
};

// Writes rounds of three updates and a device, with snapshots in between, until the rounds are
// done or one round after the writer failed (whose writes must never be acknowledged). A write
// counts as acknowledged once the store reports it durable.
Written runWorkload(Harness& h, int rounds) {
  Written out;
  std::vector<std::pair<uint64_t, std::string>> pending;  // ticket -> path ("#device" for a device)
  bool failedBefore = false;
  for (int round = 0; round < rounds && !failedBefore; ++round) {
    failedBefore = h.failed();
    for (int i = 0; i < 3; ++i) {
      const std::string path = "rooms/r" + std::to_string(round % 5) + "/k" + std::to_string(round * 3 + i);
      const Json value = {{"round", round}, {"pad", std::string(200, 'x')}};
      h.store().apply(setBatch(path, value));
      pending.emplace_back(h.store().queuedTicket(), path);
      out.unacknowledged[path] = value;
    }
    const std::string device = "dev" + std::to_string(round);
    h.store().addDevice(device, "hash-" + device);
    pending.emplace_back(h.store().queuedTicket(), "#" + device);
    // Every fourth round takes a snapshot; one still running from before is waited for, so the
    // faults aimed at the second snapshot meet it however slowly the first one was written.
    if (round % 4 == 3) {
      while (!h.store().snapshot()) std::this_thread::yield();
    }
    h.settle();
    const uint64_t durable = h.store().durableTicket();
    std::erase_if(pending, [&](const auto& p) {
      if (p.first > durable) return false;
      if (p.second.starts_with("#")) {
        out.acknowledgedDevices.insert(p.second.substr(1));
      } else {
        out.acknowledged[p.second] = out.unacknowledged[p.second];
        out.unacknowledged.erase(p.second);
      }
      return true;
    });
  }
  return out;
}

// The directory opens on the real file system with every acknowledged write, a write that was
// not acknowledged is there whole or not at all, and the store takes new writes that survive.
void expectRecoverable(const std::string& dir, const Written& written) {
  std::string error;
  {
    auto store = JournalStore::open(
        posixStorageEnv(), dir, [](std::function<void()>) {}, [](const std::string& why) { FAIL() << why; },
        [](const std::string&) {}, &error);
    ASSERT_TRUE(store) << error;
    const Json tree = db::nodeToJson(store->root());
    for (const auto& [path, value] : written.acknowledged) {
      EXPECT_EQ(tree.value(Json::json_pointer("/" + path), Json()), value) << "acknowledged write lost: " << path;
    }
    for (const auto& [path, value] : written.unacknowledged) {
      Json found = tree.value(Json::json_pointer("/" + path), Json());
      EXPECT_TRUE(found.is_null() || found == value) << path << ": " << found;
    }
    for (const std::string& device : written.acknowledgedDevices) {
      EXPECT_EQ(store->deviceSecretHash(device), "hash-" + device) << "acknowledged device lost: " << device;
    }
    store->apply(setBatch("after/restart", 1));
    store->flush();
  }
  auto store = JournalStore::open(
      posixStorageEnv(), dir, [](std::function<void()>) {}, [](const std::string&) {}, [](const std::string&) {},
      &error);
  ASSERT_TRUE(store) << error;
  EXPECT_EQ(db::nodeToJson(store->root()).value(Json::json_pointer("/after/restart"), Json()), 1);
}

struct FaultCase {
  const char* what;
  std::function<void(FaultyStorageEnv&)> inject;
  bool fatal;               // the writer reports a storage failure (the service stops)
  const char* reasonPart;   // in the fatal report, or in the log of a failed snapshot
};

TEST(StorageFaultTest, EveryFaultLeavesARecoverableDirectoryWithNoAcknowledgedWriteLost) {
  const FaultCase cases[] = {
      {"disk full in the middle of a journal record", [](FaultyStorageEnv& e) { e.limitSpace(9000); }, true,
       "No space left on device"},
      {"disk full, the system writing a few bytes at a time",
       [](FaultyStorageEnv& e) {
         e.shortWrites(7);
         e.limitSpace(9000);
       },
       true, "No space left on device"},
      {"journal write fails", [](FaultyStorageEnv& e) { e.fail(Op::Write, "journal.", 20); }, true,
       "write "},
      {"journal flush fails", [](FaultyStorageEnv& e) { e.fail(Op::Sync, "journal.", 3); }, true, "sync "},
      {"the next journal file cannot be created", [](FaultyStorageEnv& e) { e.fail(Op::Open, "journal.0000000000000001"); },
       true, "open "},
      {"snapshot write fails", [](FaultyStorageEnv& e) { e.fail(Op::Write, "snapshot"); }, false, "snapshot failed"},
      {"snapshot flush fails", [](FaultyStorageEnv& e) { e.fail(Op::Sync, "snapshot"); }, false, "snapshot failed"},
      {"snapshot rename fails", [](FaultyStorageEnv& e) { e.fail(Op::Rename, "snapshot", 0, EXDEV); }, false,
       "snapshot failed"},
      {"second snapshot rename fails", [](FaultyStorageEnv& e) { e.fail(Op::Rename, "snapshot", 1); }, false,
       "snapshot failed"},
      {"old journal files cannot be removed", [](FaultyStorageEnv& e) { e.fail(Op::Remove, "journal."); }, false,
       nullptr},
      {"short writes only", [](FaultyStorageEnv& e) { e.shortWrites(5); }, false, nullptr},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir dir;
    FaultyStorageEnv env;
    c.inject(env);
    Written written;
    {
      Harness h(env, dir.path());
      written = runWorkload(h, 16);
      EXPECT_EQ(h.failed(), c.fatal) << h.fatal();
      if (c.fatal) {
        EXPECT_NE(h.fatal().find(c.reasonPart), std::string::npos) << h.fatal();
        EXPECT_NE(h.fatal().find(dir.path()), std::string::npos) << "the report names the file: " << h.fatal();
        EXPECT_FALSE(written.unacknowledged.empty()) << "the writes after the failure were acknowledged";
      } else {
        EXPECT_TRUE(written.unacknowledged.empty());
      }
      h.stop();  // waits for a running snapshot, whose failure is logged when it ends
      if (!c.fatal && c.reasonPart) {
        std::vector<std::string> log = h.log();
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(c.reasonPart) != std::string::npos; }));
      }
    }
    EXPECT_GT(env.faultsInjected(), 0) << "no fault was injected";
    EXPECT_FALSE(written.acknowledged.empty()) << "nothing was acknowledged before the fault";
    env.dropUnsyncedData();  // the power goes, too
    expectRecoverable(dir.path(), written);
  }
}

// Without a fault, a power cut right after the acknowledgements loses none of them: the store
// acknowledges only what it flushed (the fault cases above rely on this).
TEST(StorageFaultTest, APowerCutAfterTheAcknowledgementsLosesNone) {
  testing::TempDir dir;
  FaultyStorageEnv env;
  Written written;
  {
    Harness h(env, dir.path());
    written = runWorkload(h, 12);
    EXPECT_FALSE(h.failed()) << h.fatal();
    h.stop();
  }
  EXPECT_TRUE(written.unacknowledged.empty());
  env.dropUnsyncedData();
  expectRecoverable(dir.path(), written);
}

// A directory with a torn last record and a few whole ones.
void writeJournal(const std::string& dir, const std::vector<std::string>& payloads, const std::string& tail = "") {
  std::string bytes;
  for (const auto& p : payloads) bytes += encodeRecord(p);
  std::ofstream(dir + "/journal.0000000000000000.log", std::ios::binary) << bytes << tail;
}

TEST(StorageFaultTest, RecoveryThatCannotReadOrTruncateFailsWithoutTouchingTheData) {
  const std::vector<std::string> records = {R"({"r":1,"w":[["a",1]]})", R"({"r":2,"w":[["b",2]]})"};
  const std::string torn = encodeRecord(R"({"r":3,"w":[["c",3]]})").substr(0, 12);
  struct Case {
    const char* what;
    Op op;
    const char* reasonPart;
  } cases[] = {
      {"journal unreadable", Op::Read, "read "},
      {"torn tail cannot be cut", Op::Truncate, "cannot truncate"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir dir;
    writeJournal(dir.path(), records, torn);
    const auto sizeBefore = std::filesystem::file_size(dir.path() + "/journal.0000000000000000.log");
    FaultyStorageEnv env;
    env.fail(c.op, "journal.");
    Recovery recovery = recoverDataDirectory(env, dir.path(), [](const std::string&) {});
    EXPECT_FALSE(recovery.ok());
    EXPECT_NE(recovery.error.find(c.reasonPart), std::string::npos) << recovery.error;
    EXPECT_NE(recovery.error.find("journal.0000000000000000.log"), std::string::npos) << recovery.error;
    // Nothing was dropped on a guess: a read error is not a torn tail.
    EXPECT_EQ(std::filesystem::file_size(dir.path() + "/journal.0000000000000000.log"), sizeBefore);
    Recovery retried = recoverDataDirectory(posixStorageEnv(), dir.path(), [](const std::string&) {});
    ASSERT_TRUE(retried.ok()) << retried.error;
    EXPECT_EQ(db::nodeToJson(retried.state.root), Json({{"a", 1}, {"b", 2}}));
  }
}

// Records that pass their checksum but are not what the writer writes: each stops the start with
// the file, the record's offset and the reason, returned as a value.
TEST(StorageFaultTest, RecordsOfTheWrongShapeAreErrorsWithTheirPlace) {
  const std::string good = R"({"r":1,"w":[["a",1]]})";
  struct Case {
    const char* what;
    std::string payload;
    const char* reasonPart;
  } cases[] = {
      {"not JSON", "{\"r\":2,", "not a JSON object"},
      {"an array", "[1,2]", "not a JSON object"},
      {"text", "\"r\"", "not a JSON object"},
      {"an empty object", "{}", "without a revision"},
      {"revision as text", R"({"r":"2","w":[]})", "without a revision"},
      {"negative revision", R"({"r":-2,"w":[]})", "without a revision"},
      {"fractional revision", R"({"r":2.5,"w":[]})", "without a revision"},
      {"no writes", R"({"r":2})", "without its writes"},
      {"writes an object", R"({"r":2,"w":{"a":1}})", "without its writes"},
      {"a write without its value", R"({"r":2,"w":[["a"]]})", "[path, value] pairs"},
      {"a write with a numeric path", R"({"r":2,"w":[[5,1]]})", "[path, value] pairs"},
      {"a write that is an object", R"({"r":2,"w":[{"a":1}]})", "[path, value] pairs"},
      {"a write at a bad path", R"({"r":2,"w":[["a/.b",1]]})", "revision 2"},
      {"a device that is a number", R"({"d":1,"h":"x"})", "device record"},
      {"a binding to a number", R"({"d":"x","u":1})", "device record"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir dir;
    writeJournal(dir.path(), {good, c.payload, good});
    Recovery recovery;
    EXPECT_NO_THROW(recovery = recoverDataDirectory(posixStorageEnv(), dir.path(), [](const std::string&) {}));
    EXPECT_FALSE(recovery.ok());
    EXPECT_NE(recovery.error.find(c.reasonPart), std::string::npos) << recovery.error;
    const std::string place = "journal.0000000000000000.log: record at byte " + std::to_string(encodeRecord(good).size());
    EXPECT_NE(recovery.error.find(place), std::string::npos) << recovery.error;
  }
}

TEST(StorageFaultTest, SnapshotsOfTheWrongShapeAreErrors) {
  const char* snapshots[] = {
      R"({"format":"1","rev":0,"journal":0,"tree":null})",
      R"({"format":1,"rev":"7","journal":0,"tree":null})",
      R"({"format":1,"rev":0,"journal":-1,"tree":null})",
      R"({"format":1,"rev":0,"journal":0,"tree":{"a.b":1}})",
      R"([1])",
  };
  for (const char* snapshot : snapshots) {
    SCOPED_TRACE(snapshot);
    testing::TempDir dir;
    std::ofstream(dir.path() + "/snapshot.json") << snapshot;
    Recovery recovery;
    EXPECT_NO_THROW(recovery = recoverDataDirectory(posixStorageEnv(), dir.path(), [](const std::string&) {}));
    EXPECT_FALSE(recovery.ok());
    EXPECT_NE(recovery.error.find("snapshot"), std::string::npos) << recovery.error;
  }
}

}  // namespace
}  // namespace tarvola::server
