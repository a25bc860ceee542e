#pragma once
// JournalStore: the tree in memory, made durable by an append-only journal with group commit and
// bounded by periodic snapshots (layout and formats in docs/server.md).
//
// Every update is encoded as one journal record and handed to a writer thread, which appends all
// records that have piled up, calls fdatasync once, and then reports the batch durable (group
// commit: one disk flush acknowledges many writes). A snapshot is the whole state written to a new
// file beside the journal; it is serialised on a thread of its own from the immutable root, so the
// service never waits for it, and the journal files it covers are deleted afterwards.
//
// Start-up loads the snapshot and replays the journal files after it (server/journal_recovery.h).
// A torn last record (a crash while appending) is dropped, and the file truncated; damage anywhere
// else stops the start with a reason, since dropping it could lose acknowledged writes.
//
// Every file operation goes through a StorageEnv, the real file system or, in tests, one that
// injects faults.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "server/device_bindings.h"
#include "server/storage_env.h"
#include "server/store.h"

namespace tarvola::server {

// The exit code of tarvola-db when it stops on a storage failure (docs/server.md, "Exit codes").
inline constexpr int kExitStorageFailure = 70;
// The exit code when another process owns the data directory (its lock file "lock" is held).
inline constexpr int kExitDataDirectoryInUse = 75;

// The journal file grows by this much at a time, zeros written ahead of the records.
inline constexpr uint64_t kJournalReserveStep = 4 << 20;

class JournalStore final : public Store {
 public:
  // Where the durable reports run: fn on the core's thread for a core of its own (posted into its
  // loop), or at once on the writer thread for a service whose hub passes them on to its loops
  // (the durable handler must then be safe on any thread).
  using Poster = std::function<void(std::function<void()>)>;
  // Called (on the writer thread) on a storage failure: a failed write, flush or rotation of the
  // journal. The service cannot keep its promise of durability then, so the handler stops the
  // process; start-up recovers from the journal. Nothing more is written or acknowledged after it.
  using FatalHandler = std::function<void(const std::string& reason)>;

  // Opens the data directory (created when missing) and recovers its state. Null with a reason on
  // failure. log receives one line per notable event (a dropped torn record, a failed snapshot).
  static std::unique_ptr<JournalStore> open(StorageEnv& env, const std::string& dir, Poster post, FatalHandler fatal,
                                            const std::function<void(const std::string&)>& log,
                                            std::string* error);
  ~JournalStore() override;  // waits for queued records and a running snapshot

  const db::NodePtr& root() const override { return root_; }
  uint64_t revision() const override { return revision_; }
  db::UpdateResult apply(const db::WriteBatch& batch) override;
  std::string encodeWrites(const db::WriteBatch& batch) const override;
  db::UpdateResult applyEncoded(const db::WriteBatch& batch, std::string encodedWrites) override;
  void addDevice(const std::string& device, const std::string& secretHash) override;
  std::optional<std::string> deviceSecretHash(const std::string& device) const override;
  void bindDeviceUser(const std::string& device, const std::string& user) override;
  std::string deviceUser(const std::string& device) const override { return bindings_.userOf(device); }
  std::vector<std::string> devicesBoundTo(const std::string& user) const override { return bindings_.devicesOf(user); }
  uint64_t queuedTicket() const override { return queued_; }
  uint64_t durableTicket() const override { return durable_.load(std::memory_order_acquire); }
  void setDurableHandler(std::function<void()> handler) override { durableHandler_ = std::move(handler); }

  // Starts a snapshot unless one is running; returns false when one was running.
  bool snapshot();
  // Records appended since the last snapshot started (the service snapshots past a threshold).
  uint64_t recordsSinceSnapshot() const { return sinceSnapshot_; }
  // Blocks until every queued record is durable (clean shutdown).
  void flush();

 private:
  JournalStore(StorageEnv& env, std::string dir, Poster post, FatalHandler fatal);
  // Queues a record; revision > 0: the record of an update, payload its encodeWrites().
  void append(std::string payload, uint64_t revision = 0);
  // The writer frames each record itself, so that whoever queues it (a commit step) does not.
  struct Item {
    std::string payload;
    uint64_t revision = 0;
    uint64_t ticket = 0;
    int64_t rotateTo = -1;  // >= 0: close the current file and start journal file rotateTo
  };
  void writerLoop();
  // Writes and flushes one batch of the writer; *last is its last ticket.
  Status writeBatch(const std::deque<Item>& batch, uint64_t* last);
  // Makes room for the next bytes of the journal file, reserving another step when it runs out.
  void reserveAhead(uint64_t bytes);
  void markDurable(uint64_t ticket);

  StorageEnv& env_;
  const std::string dir_;
  Poster post_;
  FatalHandler fatal_;
  std::function<void(const std::string&)> log_;

  // Core thread state.
  db::NodePtr root_;
  uint64_t revision_ = 0;
  std::map<std::string, std::string> devices_;
  DeviceBindings bindings_;
  uint64_t queued_ = 0;
  std::atomic<uint64_t> durable_{0};  // moved by the reports, wherever the poster runs them
  uint64_t sinceSnapshot_ = 0;
  int64_t fileIndex_ = 0;  // journal file receiving appends
  std::function<void()> durableHandler_;

  // Shared with the writer thread.
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable drained_;
  std::deque<Item> items_;
  uint64_t written_ = 0;  // last ticket flushed by the writer
  bool stop_ = false;
  std::unique_ptr<WritableFile> journal_;  // owned by the writer thread after open()
  uint64_t reservedAhead_ = 0;             // writer thread: reserved bytes of journal_ not yet written
  std::thread writer_;

  std::thread snapshotter_;
  std::shared_ptr<std::atomic<bool>> snapshotRunning_;
};

}  // namespace tarvola::server
