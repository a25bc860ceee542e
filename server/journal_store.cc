#include "server/journal_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "server/journal_format.h"

namespace tarvola::server {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr char kSnapshotName[] = "snapshot.json";

std::string journalName(int64_t index) {
  char name[64];
  std::snprintf(name, sizeof name, "journal.%016lld.log", static_cast<long long>(index));
  return name;
}

// Journal files of dir by index, ascending.
std::map<int64_t, fs::path> journalFiles(const std::string& dir) {
  std::map<int64_t, fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (name.size() == 28 && name.starts_with("journal.") && name.ends_with(".log")) {
      std::string digits = name.substr(8, 16);
      if (std::all_of(digits.begin(), digits.end(), ::isdigit)) files[std::stoll(digits)] = entry.path();
    }
  }
  return files;
}

std::string errnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

bool syncDirectory(const std::string& dir, std::string* error) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return *error = errnoText("open " + dir), false;
  bool ok = ::fsync(fd) == 0;
  if (!ok) *error = errnoText("fsync " + dir);
  ::close(fd);
  return ok;
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Writes a file so that after return it is on disk under its name, whole or not at all.
bool writeFileDurably(const std::string& dir, const std::string& name, std::string_view bytes,
                      std::string* error) {
  std::string tmp = dir + "/" + name + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return *error = errnoText("open " + tmp), false;
  bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
  if (!ok) *error = errnoText("write " + tmp);
  ::close(fd);
  if (!ok) return false;
  if (::rename(tmp.c_str(), (dir + "/" + name).c_str()) != 0) return *error = errnoText("rename " + tmp), false;
  return syncDirectory(dir, error);
}

int openJournal(const std::string& dir, int64_t index, std::string* error) {
  std::string path = dir + "/" + journalName(index);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = errnoText("open " + path);
    return -1;
  }
  if (!syncDirectory(dir, error)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Reads the snapshot's map of strings under key into *out. An absent key is an empty map (a
// snapshot from before the key existed); anything but an object of strings is not.
bool readStringMap(const json& snap, const char* key, std::map<std::string, std::string>* out) {
  auto it = snap.find(key);
  if (it == snap.end() || it->is_null()) return true;
  if (!it->is_object()) return false;
  for (const auto& [name, value] : it->items()) {
    if (!value.is_string()) return false;
    (*out)[name] = value.get<std::string>();
  }
  return true;
}

json batchToJson(uint64_t revision, const db::WriteBatch& batch) {
  json writes = json::array();
  for (const auto& write : batch) writes.push_back({db::joinPath(write.path), db::nodeToJson(write.node)});
  return {{"r", revision}, {"w", std::move(writes)}};
}

}  // namespace

JournalStore::JournalStore(std::string dir, Poster post, FatalHandler fatal)
    : dir_(std::move(dir)), post_(std::move(post)), fatal_(std::move(fatal)),
      snapshotRunning_(std::make_shared<std::atomic<bool>>(false)) {}

std::unique_ptr<JournalStore> JournalStore::open(const std::string& dir, Poster post, FatalHandler fatal,
                                                 const std::function<void(const std::string&)>& log,
                                                 std::string* error) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return *error = "cannot create " + dir + ": " + ec.message(), nullptr;
  std::unique_ptr<JournalStore> store(new JournalStore(dir, std::move(post), std::move(fatal)));
  store->log_ = log;
  fs::remove(fs::path(dir) / (std::string(kSnapshotName) + ".tmp"), ec);

  int64_t journalStart = 0;
  fs::path snapshotPath = fs::path(dir) / kSnapshotName;
  if (fs::exists(snapshotPath)) {
    json snap = json::parse(readFile(snapshotPath), nullptr, false);
    if (snap.is_discarded() || !snap.is_object() || snap.value("format", 0) != 1) {
      return *error = "the snapshot " + snapshotPath.string() + " is not readable", nullptr;
    }
    std::string why;
    if (!db::nodeFromJson(snap["tree"], db::kMaxDepth, &store->root_, &why)) {
      return *error = "the snapshot's tree is invalid: " + why, nullptr;
    }
    store->revision_ = snap.value("rev", uint64_t{0});
    journalStart = snap.value("journal", int64_t{0});
    std::map<std::string, std::string> bindings;
    if (!readStringMap(snap, "devices", &store->devices_) || !readStringMap(snap, "deviceUsers", &bindings)) {
      return *error = "the snapshot " + snapshotPath.string() + ": its devices or device bindings are not maps of text",
             nullptr;
    }
    for (const auto& [device, user] : bindings) store->bindings_.set(device, user);
  }

  auto files = journalFiles(dir);
  int64_t lastIndex = journalStart - 1;
  for (auto it = files.begin(); it != files.end(); ++it) {
    const auto& [index, path] = *it;
    if (index < journalStart) {  // covered by the snapshot; left by a stop before its deletion
      fs::remove(path, ec);
      continue;
    }
    std::string bytes = readFile(path);
    RecordScan scan = scanRecords(bytes);
    if (!scan.corruption.empty()) return *error = path.string() + ": " + scan.corruption, nullptr;
    if (scan.tornTail) {
      if (std::next(it) != files.end()) {
        return *error = path.string() + ": damaged record at byte " + std::to_string(scan.goodBytes) +
                        " in a journal file that is not the last",
               nullptr;
      }
      log("dropped a torn last journal record: " + path.string() + ", " +
          std::to_string(bytes.size() - scan.goodBytes) + " bytes at byte " + std::to_string(scan.goodBytes));
      fs::resize_file(path, scan.goodBytes, ec);
      if (ec) return *error = "cannot truncate " + path.string() + ": " + ec.message(), nullptr;
    }
    for (std::string_view payload : scan.records) {
      json record = json::parse(payload, nullptr, false);
      if (record.is_discarded() || !record.is_object()) {
        return *error = path.string() + ": a record is not valid JSON", nullptr;
      }
      if (record.contains("d")) {
        // A device record: {"d", "h"} registers a device, {"d", "u"} sets its binding ("" unbinds).
        auto device = record.find("d"), hash = record.find("h"), user = record.find("u");
        bool bindingRecord = user != record.end();
        if (!device->is_string() || (bindingRecord ? !user->is_string() : hash == record.end() || !hash->is_string())) {
          return *error = path.string() + ": a device record is malformed", nullptr;
        }
        if (bindingRecord) {
          store->bindings_.set(device->get<std::string>(), user->get<std::string>());
        } else {
          store->devices_[device->get<std::string>()] = hash->get<std::string>();
        }
        continue;
      }
      uint64_t revision = record.value("r", uint64_t{0});
      if (revision <= store->revision_) continue;
      std::vector<std::pair<std::string, json>> values;
      for (const auto& write : record["w"]) values.emplace_back(write.at(0).get<std::string>(), write.at(1));
      db::WriteBatch batch;
      std::string why;
      if (!db::makeWriteBatch({}, values, &batch, &why)) {
        return *error = path.string() + ": record of revision " + std::to_string(revision) + ": " + why, nullptr;
      }
      store->root_ = db::applyUpdate(store->root_, batch).root;
      store->revision_ = revision;
    }
    lastIndex = index;
  }

  // Appends always go to a fresh file, so a recovered file is never written again.
  store->fileIndex_ = lastIndex + 1;
  store->fd_ = openJournal(dir, store->fileIndex_, error);
  if (store->fd_ < 0) return nullptr;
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
  if (fd_ >= 0) ::close(fd_);
}

db::UpdateResult JournalStore::apply(const db::WriteBatch& batch) {
  db::UpdateResult result = db::applyUpdate(root_, batch);
  if (result.changed.empty()) return result;
  root_ = result.root;
  ++revision_;
  append(batchToJson(revision_, batch).dump());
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

void JournalStore::append(std::string payload) {
  ++queued_;
  ++sinceSnapshot_;
  {
    std::lock_guard lock(mutex_);
    items_.push_back({encodeRecord(payload), queued_, -1});
  }
  wake_.notify_one();
}

void JournalStore::writerLoop() {
  while (true) {
    std::deque<Item> batch;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stop_ || !items_.empty(); });
      if (items_.empty()) return;  // stop_ with nothing left
      batch.swap(items_);
    }
    // Group commit: one write per record, one flush for all of them.
    uint64_t last = 0;
    std::string error;
    for (auto& item : batch) {
      if (item.rotateTo >= 0) {
        if (::fdatasync(fd_) != 0) return fatal_(errnoText("fdatasync of the journal"));
        ::close(fd_);
        fd_ = openJournal(dir_, item.rotateTo, &error);
        if (fd_ < 0) return fatal_(error);
        continue;
      }
      if (!writeAll(fd_, item.bytes)) return fatal_(errnoText("write of the journal"));
      last = std::max(last, item.ticket);
    }
    if (::fdatasync(fd_) != 0) return fatal_(errnoText("fdatasync of the journal"));
    {
      std::lock_guard lock(mutex_);
      if (last) written_ = last;
    }
    drained_.notify_all();
    if (last) post_([this, last] { markDurable(last); });
  }
}

void JournalStore::markDurable(uint64_t ticket) {
  if (ticket <= durable_) return;
  durable_ = ticket;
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
    items_.push_back({"", 0, next});
  }
  wake_.notify_one();
  sinceSnapshot_ = 0;
  snapshotter_ = std::thread([dir = dir_, root = root_, revision = revision_, devices = devices_,
                              bindings = bindings_.all(), next, running = snapshotRunning_, log = log_] {
    json snap = {{"format", 1}, {"rev", revision}, {"journal", next}, {"devices", devices},
                 {"deviceUsers", bindings}, {"tree", db::nodeToJson(root)}};
    std::string error;
    if (!writeFileDurably(dir, kSnapshotName, snap.dump(), &error)) {
      // The journal still holds everything; only the bound on its length is lost. Reported, not fatal.
      if (log) log("snapshot failed, the journal keeps everything: " + error);
    } else {
      std::error_code ec;
      for (const auto& [index, path] : journalFiles(dir)) {
        if (index < next) fs::remove(path, ec);
      }
    }
    running->store(false);
  });
  return true;
}

}  // namespace tarvola::server
