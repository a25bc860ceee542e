#pragma once
// StorageEnv: every file operation of the durable store, behind one small interface, so that the
// store's behaviour when the disk fails (full, a failed flush, a short write, a failed rename) can
// be tested. posixStorageEnv() is the real one; FaultyStorageEnv (server/faulty_storage_env.h)
// wraps it and injects faults for the tests.
//
// Every call answers with a Status: empty on success, else what failed and why, as one line for
// the log ("write /data/journal.0000000000000003.log: No space left on device"). Nothing throws.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarvola::server {

struct Status {
  std::string error;  // empty: done
  bool ok() const { return error.empty(); }
  static Status failed(std::string why) { return {std::move(why)}; }
};

// A file open for writing at its end.
class WritableFile {
 public:
  virtual ~WritableFile() = default;
  // One write: *written is how many bytes were written, fewer than asked when the system wrote
  // less (a short write); writeAll() loops.
  virtual Status write(std::string_view bytes, size_t* written) = 0;
  // The file's data on disk (fdatasync): after success a power cut loses nothing written before.
  virtual Status sync() = 0;
  // Allocates the next `bytes` bytes after what was written, on disk and filled with zeros, so
  // that writes into them change neither the file's length nor its layout: a sync after such a
  // write flushes data alone, not the file's metadata. The zeros are made durable by the next
  // sync(). Files that cannot reserve space leave this a no-op (writes then extend the file).
  virtual Status reserve(uint64_t bytes) {
    (void)bytes;
    return {};
  }
  // Cuts reserved space that was never written and makes the new length durable, so the file
  // ends with its last write again. A no-op when nothing is reserved.
  virtual Status trim() { return {}; }
};

class StorageEnv {
 public:
  virtual ~StorageEnv() = default;

  virtual Status createDirectories(const std::string& dir) = 0;
  // Names (not paths) of the directory's entries.
  virtual Status listDirectory(const std::string& dir, std::vector<std::string>* names) = 0;
  virtual bool fileExists(const std::string& path) = 0;
  virtual Status readFile(const std::string& path, std::string* bytes) = 0;
  // Opens for appending, creating the file when missing.
  virtual Status openAppendable(const std::string& path, std::unique_ptr<WritableFile>* file) = 0;
  // Creates the file, or empties it.
  virtual Status openTruncated(const std::string& path, std::unique_ptr<WritableFile>* file) = 0;
  virtual Status rename(const std::string& from, const std::string& to) = 0;
  // A file that is not there is no error.
  virtual Status remove(const std::string& path) = 0;
  // Cuts the file to size bytes and makes the new length durable.
  virtual Status truncate(const std::string& path, uint64_t size) = 0;
  // Makes the directory's entries (files created, renamed, removed) durable.
  virtual Status syncDirectory(const std::string& dir) = 0;
};

// The real file system (POSIX calls).
StorageEnv& posixStorageEnv();

// Writes all of bytes, going on after short writes.
Status writeAll(WritableFile& file, std::string_view bytes);

// Writes a file so that after success it is on disk under its name, whole, and otherwise the file
// of that name is as it was: written to name + ".tmp", synced, renamed, the directory synced.
Status writeFileDurably(StorageEnv& env, const std::string& dir, const std::string& name, std::string_view bytes);

}  // namespace tarvola::server
