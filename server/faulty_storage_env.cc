/*
 * Passes file operations on to a real StorageEnv, after asking injected() whether the call should
 * fail instead. Successful opens, writes, syncs, renames and truncations update a record per path
 * of its size, its synced size and whether its name would survive a crash; dropUnsyncedData() then
 * cuts or removes the real files to match. Files handed out by open() share the env's mutex and
 * records, so the env must outlive them.
 */
#include "server/faulty_storage_env.h"

#include <cstring>
#include <filesystem>

namespace tarvola::server {
namespace {

std::string parentOf(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }

Status errorOf(const std::string& what, int err) { return Status::failed(what + ": " + std::strerror(err)); }

}  // namespace

class FaultyStorageEnv::File final : public WritableFile {
 public:
  File(FaultyStorageEnv& env, std::string path, std::unique_ptr<WritableFile> real)
      : env_(env), path_(std::move(path)), real_(std::move(real)) {}

  Status write(std::string_view bytes, size_t* written) override {
    *written = 0;
    std::lock_guard lock(env_.mutex_);
    if (Status fault = env_.injected(Op::Write, path_); !fault.ok()) return fault;
    if (env_.shortWrite_ > 0 && bytes.size() > env_.shortWrite_) {
      bytes = bytes.substr(0, env_.shortWrite_);
      ++env_.injected_;
    }
    // With 10 bytes of space left, a write of 16 puts down 10 and succeeds; the next non-empty one
    // gets ENOSPC.
    if (env_.spaceLimited_) {
      if (env_.space_ == 0 && !bytes.empty()) {
        ++env_.injected_;
        return errorOf("write " + path_, ENOSPC);
      }
      bytes = bytes.substr(0, env_.space_);
    }
    Status status = real_->write(bytes, written);
    // Charges what was really written, since the real file may take less than it was offered.
    if (env_.spaceLimited_) env_.space_ -= *written;
    env_.files_[path_].size += *written;
    return status;
  }

  Status sync() override {
    std::lock_guard lock(env_.mutex_);
    if (Status fault = env_.injected(Op::Sync, path_); !fault.ok()) return fault;
    Status status = real_->sync();
    // Only a successful sync moves the mark, so after a failed one the power cut still drops those
    // bytes.
    if (status.ok()) env_.files_[path_].synced = env_.files_[path_].size;
    return status;
  }

 private:
  FaultyStorageEnv& env_;
  const std::string path_;
  std::unique_ptr<WritableFile> real_;
};

void FaultyStorageEnv::fail(Op op, const std::string& pathPart, int skip, int err) {
  std::lock_guard lock(mutex_);
  faults_.push_back({op, pathPart, skip, err});
}

void FaultyStorageEnv::limitSpace(uint64_t bytes) {
  std::lock_guard lock(mutex_);
  spaceLimited_ = true;
  space_ = bytes;
}

Status FaultyStorageEnv::injected(Op op, const std::string& path) {
  static constexpr const char* kNames[] = {"open", "write", "sync", "rename", "remove", "truncate", "read",
                                           "sync of the directory"};
  for (Fault& fault : faults_) {
    if (fault.op != op || path.find(fault.pathPart) == std::string::npos) continue;
    // With skip 2, the calls seen as 0 and 1 pass and the third fails, as do later ones. A fault
    // that fires ends the loop, so faults after it in the list don't count that call.
    if (fault.seen++ < fault.skip) continue;
    ++injected_;
    return errorOf(std::string(kNames[static_cast<int>(op)]) + " " + path, fault.err);
  }
  return {};
}

Status FaultyStorageEnv::readFile(const std::string& path, std::string* bytes) {
  {
    // The lock covers only the fault check, so a long read doesn't hold up writers.
    std::lock_guard lock(mutex_);
    if (Status fault = injected(Op::Read, path); !fault.ok()) return fault;
  }
  return real_.readFile(path, bytes);
}

Status FaultyStorageEnv::open(const std::string& path, bool truncate, std::unique_ptr<WritableFile>* file) {
  std::lock_guard lock(mutex_);
  if (Status fault = injected(Op::Open, path); !fault.ok()) return fault;
  // Must be asked before opening, which may create the file.
  const bool existed = real_.fileExists(path);
  std::unique_ptr<WritableFile> real;
  Status status = truncate ? real_.openTruncated(path, &real) : real_.openAppendable(path, &real);
  if (!status.ok()) return status;
  // A path already tracked keeps its record, so reopening it for append doesn't turn unsynced
  // bytes into synced ones.
  auto [it, fresh] = files_.try_emplace(path);
  if (fresh) {
    std::error_code ec;
    // Bytes found in a file on its first open count as synced.
    it->second.size = it->second.synced = truncate ? 0 : std::filesystem::file_size(path, ec);
    it->second.nameDurable = existed;
  }
  if (truncate) it->second.size = it->second.synced = 0;
  *file = std::make_unique<File>(*this, path, std::move(real));
  return {};
}

Status FaultyStorageEnv::openAppendable(const std::string& path, std::unique_ptr<WritableFile>* file) {
  return open(path, false, file);
}

Status FaultyStorageEnv::openTruncated(const std::string& path, std::unique_ptr<WritableFile>* file) {
  return open(path, true, file);
}

Status FaultyStorageEnv::rename(const std::string& from, const std::string& to) {
  std::lock_guard lock(mutex_);
  if (Status fault = injected(Op::Rename, from); !fault.ok()) return fault;
  Status status = real_.rename(from, to);
  if (!status.ok()) return status;
  auto it = files_.find(from);
  if (it != files_.end()) {
    // A copy, because erase invalidates the iterator. It carries the synced size along, so
    // unsynced bytes are still cut under the new name.
    Tracked moved = it->second;
    moved.nameDurable = true;
    files_.erase(it);
    files_[to] = moved;
  } else {
    // An untracked file has replaced the target, whose old sizes must not be used to cut it.
    files_.erase(to);
  }
  return status;
}

Status FaultyStorageEnv::remove(const std::string& path) {
  std::lock_guard lock(mutex_);
  if (Status fault = injected(Op::Remove, path); !fault.ok()) return fault;
  files_.erase(path);
  return real_.remove(path);
}

Status FaultyStorageEnv::truncate(const std::string& path, uint64_t size) {
  std::lock_guard lock(mutex_);
  if (Status fault = injected(Op::Truncate, path); !fault.ok()) return fault;
  Status status = real_.truncate(path, size);
  if (status.ok() && files_.count(path)) files_[path].size = files_[path].synced = size;
  return status;
}

Status FaultyStorageEnv::syncDirectory(const std::string& dir) {
  std::lock_guard lock(mutex_);
  if (Status fault = injected(Op::SyncDirectory, dir); !fault.ok()) return fault;
  Status status = real_.syncDirectory(dir);
  if (!status.ok()) return status;
  for (auto& [path, tracked] : files_) {
    // Compares text, so dir must be spelled as in the paths opened: "data" matches "data/log",
    // "data/" does not.
    if (parentOf(path) == dir) tracked.nameDurable = true;
  }
  return status;
}

void FaultyStorageEnv::dropUnsyncedData() {
  std::lock_guard lock(mutex_);
  for (const auto& [path, tracked] : files_) {
    std::error_code ec;
    if (!tracked.nameDurable) {
      std::filesystem::remove(path, ec);
    } else if (tracked.synced < tracked.size) {
      // A file of 100 bytes with 60 synced is cut to 60.
      std::filesystem::resize_file(path, tracked.synced, ec);
    }
  }
  // Later opens start afresh, taking what is left on disk as synced.
  files_.clear();
}

}  // namespace tarvola::server
