#pragma once
// FaultyStorageEnv: the real file system with faults injected, for the tests of what the store
// does when the disk fails. It also remembers how much of each file it wrote was synced, so a
// test can cut the power: dropUnsyncedData() leaves the directory as a crash could, every file
// back to what was last flushed and every file created since its directory was last synced gone.
// Thread-safe: the journal's writer and a snapshot use it at once.
#include <cerrno>
#include <map>
#include <mutex>
#include <string>

#include "server/storage_env.h"

namespace tarvola::server {

class FaultyStorageEnv final : public StorageEnv {
 public:
  enum class Op { Open, Write, Sync, Rename, Remove, Truncate, Read, SyncDirectory };

  explicit FaultyStorageEnv(StorageEnv& real = posixStorageEnv()) : real_(real) {}

  // From the (skip + 1)th call on, op fails with err on every path containing pathPart ("" for
  // any): a disk that failed stays failed.
  void fail(Op op, const std::string& pathPart, int skip = 0, int err = EIO);
  // A full disk: at most bytes more are written; the write that reaches the limit is cut short,
  // later ones fail with ENOSPC.
  void limitSpace(uint64_t bytes);
  // Every write writes at most bytes (the system's right on a pipe, a signal, a nearly full disk).
  void shortWrites(size_t bytes) { std::lock_guard lock(mutex_); shortWrite_ = bytes; }
  // How many calls have failed or been cut short so far.
  int faultsInjected() const { std::lock_guard lock(mutex_); return injected_; }
  // The power cut (see above). Call it once nothing writes any more. A rename or a removal is
  // taken to have reached the disk (one of the outcomes a crash may leave).
  void dropUnsyncedData();

  Status createDirectories(const std::string& dir) override { return real_.createDirectories(dir); }
  Status listDirectory(const std::string& dir, std::vector<std::string>* names) override {
    return real_.listDirectory(dir, names);
  }
  bool fileExists(const std::string& path) override { return real_.fileExists(path); }
  Status readFile(const std::string& path, std::string* bytes) override;
  Status openAppendable(const std::string& path, std::unique_ptr<WritableFile>* file) override;
  Status openTruncated(const std::string& path, std::unique_ptr<WritableFile>* file) override;
  Status rename(const std::string& from, const std::string& to) override;
  Status remove(const std::string& path) override;
  Status truncate(const std::string& path, uint64_t size) override;
  Status syncDirectory(const std::string& dir) override;

 private:
  class File;
  struct Fault {
    Op op;
    std::string pathPart;
    int skip;
    int err;
    int seen = 0;  // matching calls so far
  };
  // What a crash would keep of a file written through this env.
  struct Tracked {
    uint64_t size = 0;       // bytes in the file now
    uint64_t synced = 0;     // bytes on disk for sure
    bool nameDurable = true;  // false: created since its directory was last synced
  };

  // The error to inject for op on path, if any (counts the call). REQUIRES: mutex_ held.
  Status injected(Op op, const std::string& path);
  Status open(const std::string& path, bool truncate, std::unique_ptr<WritableFile>* file);

  StorageEnv& real_;
  mutable std::mutex mutex_;
  std::vector<Fault> faults_;
  bool spaceLimited_ = false;
  uint64_t space_ = 0;
  size_t shortWrite_ = 0;
  int injected_ = 0;
  std::map<std::string, Tracked> files_;
};

}  // namespace tarvola::server
