#include "server/journal_store.h"

#include <algorithm>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "server/journal_format.h"
#include "server/journal_recovery.h"

namespace tarvola::server {
namespace {

using nlohmann::json;

// Opens journal file index for appends and makes its name durable.
Status openJournal(StorageEnv& env, const std::string& dir, int64_t index, std::unique_ptr<WritableFile>* file) {
  Status status = env.openAppendable(dir + "/" + journalFileName(index), file);
  if (status.ok()) status = env.syncDirectory(dir);
  if (!status.ok()) file->reset();
  return status;
}

// An update's record is {"r": revision, "w": [[path, value], ...]}; the writes are encoded before
// the revision is known (encodeWrites), and the two are put together on the writer thread.
std::string updatePayload(uint64_t revision, std::string_view writes) {
  std::string payload = "{\"r\":" + std::to_string(revision) + ",\"w\":";
  payload.append(writes);
  payload.push_back('}');
  return payload;
}

}  // namespace

JournalStore::JournalStore(StorageEnv& env, std::string dir, Poster post, FatalHandler fatal)
    : env_(env), dir_(std::move(dir)), post_(std::move(post)), fatal_(std::move(fatal)),
      snapshotRunning_(std::make_shared<std::atomic<bool>>(false)) {}

std::unique_ptr<JournalStore> JournalStore::open(StorageEnv& env, const std::string& dir, Poster post,
                                                 FatalHandler fatal,
                                                 const std::function<void(const std::string&)>& log,
                                                 std::string* error) {
  Recovery recovery = recoverDataDirectory(env, dir, log);
  if (!recovery.ok()) return *error = recovery.error, nullptr;
  std::unique_ptr<JournalStore> store(new JournalStore(env, dir, std::move(post), std::move(fatal)));
  store->log_ = log;
  RecoveredState& state = recovery.state;
  store->root_ = std::move(state.root);
  store->revision_ = state.revision;
  store->devices_ = std::move(state.devices);
  for (const auto& [device, user] : state.bindings) store->bindings_.set(device, user);

  // Appends always go to a fresh file, so a recovered file is never written again.
  store->fileIndex_ = state.lastJournal + 1;
  if (Status opened = openJournal(env, dir, store->fileIndex_, &store->journal_); !opened.ok()) {
    return *error = opened.error, nullptr;
  }
  store->writer_ = std::thread([s = store.get()] { s->writerLoop(); });
  return store;
}

JournalStore::~JournalStore() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (writer_.joinable()) writer_.join();
  if (snapshotter_.joinable()) snapshotter_.join();
}

db::UpdateResult JournalStore::apply(const db::WriteBatch& batch) { return applyEncoded(batch, encodeWrites(batch)); }

std::string JournalStore::encodeWrites(const db::WriteBatch& batch) const {
  json writes = json::array();
  for (const auto& write : batch) writes.push_back({db::joinPath(write.path), db::nodeToJson(write.node)});
  return writes.dump();
}

db::UpdateResult JournalStore::applyEncoded(const db::WriteBatch& batch, std::string encodedWrites) {
  db::UpdateResult result = db::applyUpdate(root_, batch);
  if (result.changed.empty()) return result;
  root_ = result.root;
  ++revision_;
  append(std::move(encodedWrites), revision_);
  return result;
}

void JournalStore::addDevice(const std::string& device, const std::string& secretHash) {
  devices_[device] = secretHash;
  append(json{{"d", device}, {"h", secretHash}}.dump());
}

void JournalStore::bindDeviceUser(const std::string& device, const std::string& user) {
  if (!bindings_.set(device, user)) return;  // unchanged: nothing to make durable
  append(json{{"d", device}, {"u", user}}.dump());
}

std::optional<std::string> JournalStore::deviceSecretHash(const std::string& device) const {
  auto it = devices_.find(device);
  if (it == devices_.end()) return std::nullopt;
  return it->second;
}

void JournalStore::append(std::string payload, uint64_t revision) {
  ++queued_;
  ++sinceSnapshot_;
  {
    std::lock_guard lock(mutex_);
    items_.push_back({std::move(payload), revision, queued_, -1});
  }
  wake_.notify_one();
}

void JournalStore::reserveAhead(uint64_t bytes) {
  if (bytes <= reservedAhead_) {
    reservedAhead_ -= bytes;
    return;
  }
  // A failed reservation (a nearly full disk) costs only the speed it was for: the records are
  // written all the same, growing the file, and a write that fails for want of space stops the
  // service as it always did.
  const uint64_t step = std::max(kJournalReserveStep, bytes);
  reservedAhead_ = journal_->reserve(step).ok() ? step - bytes : 0;
}

Status JournalStore::writeBatch(const std::deque<Item>& batch, uint64_t* last) {
  // Group commit: one write per record, one flush for all of them. The records go into space
  // reserved ahead, so that the flush syncs their bytes and not the file's length with them.
  for (const Item& item : batch) {
    if (item.rotateTo >= 0) {
      // The file being closed ends with its last record: recovery reads it as a whole file.
      if (Status trimmed = journal_->trim(); !trimmed.ok()) return trimmed;
      if (Status synced = journal_->sync(); !synced.ok()) return synced;
      journal_.reset();
      reservedAhead_ = 0;
      if (Status opened = openJournal(env_, dir_, item.rotateTo, &journal_); !opened.ok()) return opened;
      continue;
    }
    const std::string record = encodeRecord(item.revision ? updatePayload(item.revision, item.payload) : item.payload);
    reserveAhead(record.size());
    if (Status written = writeAll(*journal_, record); !written.ok()) return written;
    *last = std::max(*last, item.ticket);
  }
  return journal_->sync();
}

void JournalStore::writerLoop() {
  while (true) {
    std::deque<Item> batch;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stop_ || !items_.empty(); });
      if (items_.empty()) {  // stop_ with nothing left
        // A clean stop leaves the file ending with its last record; after a crash recovery cuts
        // the reserved zeros instead.
        if (journal_ && !journal_->trim().ok() && log_) log_("could not cut the journal's reserved space");
        return;
      }
      batch.swap(items_);
    }
    uint64_t last = 0;
    if (Status status = writeBatch(batch, &last); !status.ok()) {
      // Nothing of this batch is acknowledged, and the writer stops: a record after a failed one
      // could land on disk without it.
      journal_.reset();
      return fatal_(status.error);
    }
    // Reported before a flush may see the batch written: a poster that reports at once has then
    // finished with the handler when flush() returns, and the hub it calls may go.
    if (last) post_([this, last] { markDurable(last); });
    {
      std::lock_guard lock(mutex_);
      if (last) written_ = last;
    }
    drained_.notify_all();
  }
}

void JournalStore::markDurable(uint64_t ticket) {
  // The writer's report and a flush may race: the ticket only moves forward.
  uint64_t known = durable_.load(std::memory_order_relaxed);
  do {
    if (ticket <= known) return;
  } while (!durable_.compare_exchange_weak(known, ticket, std::memory_order_release, std::memory_order_relaxed));
  if (durableHandler_) durableHandler_();
}

void JournalStore::flush() {
  std::unique_lock lock(mutex_);
  drained_.wait(lock, [&] { return written_ >= queued_; });
  lock.unlock();
  markDurable(queued_);
}

bool JournalStore::snapshot() {
  if (snapshotRunning_->exchange(true)) return false;
  if (snapshotter_.joinable()) snapshotter_.join();
  // From here on appends go to a new file; everything in the older files is in this snapshot.
  int64_t next = ++fileIndex_;
  {
    std::lock_guard lock(mutex_);
    items_.push_back({"", 0, 0, next});
  }
  wake_.notify_one();
  sinceSnapshot_ = 0;
  snapshotter_ = std::thread([&env = env_, dir = dir_, root = root_, revision = revision_, devices = devices_,
                              bindings = bindings_.all(), next, running = snapshotRunning_, log = log_] {
    json snap = {{"format", 1}, {"rev", revision}, {"journal", next}, {"devices", devices},
                 {"deviceUsers", bindings}, {"tree", db::nodeToJson(root)}};
    if (Status written = writeFileDurably(env, dir, kSnapshotFileName, snap.dump()); !written.ok()) {
      // The journal still holds everything; only the bound on its length is lost. Reported, not fatal.
      if (log) log("snapshot failed, the journal keeps everything: " + written.error);
    } else {
      // A file left behind (a failed removal) is removed by the next start, as the snapshot covers it.
      std::map<int64_t, std::string> files;
      listJournalFiles(env, dir, &files);
      for (const auto& [index, path] : files) {
        if (index < next) env.remove(path);
      }
    }
    running->store(false);
  });
  return true;
}

}  // namespace tarvola::server
