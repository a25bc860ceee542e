// The StorageEnv of the real file system.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "server/storage_env.h"

namespace tarvola::server {
namespace {

// The default argument reads errno at the call; code that must close a descriptor first saves
// errno and passes it.
Status errnoStatus(const std::string& what, int err = errno) {
  return Status::failed(what + ": " + std::strerror(err));
}

// Writes go at the file's own offset (pwrite), not with O_APPEND: a reserved tail of zeros lies
// beyond the last write, and the next write must overwrite it rather than land after it.
class PosixFile final : public WritableFile {
 public:
  PosixFile(std::string path, int fd, uint64_t size) : path_(std::move(path)), fd_(fd), offset_(size), end_(size) {}
  ~PosixFile() override { ::close(fd_); }

  // Makes one successful pwrite at most, which may take fewer bytes than given; writeAll loops
  // over the rest. Only a signal's interruption is retried here, and a failure leaves both offsets
  // unchanged.
  Status write(std::string_view bytes, size_t* written) override {
    *written = 0;
    while (true) {
      ssize_t n = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset_));
      if (n >= 0) {
        *written = static_cast<size_t>(n);
        offset_ += static_cast<uint64_t>(n);
        // Writing inside the reserved zeros leaves the length alone: with offset_ 100 and end_
        // 1000, 50 bytes give 150 and 1000. Only a write past the reservation moves end_.
        end_ = std::max(end_, offset_);
        return {};
      }
      if (errno != EINTR) return errnoStatus("write " + path_);
    }
  }

  // fdatasync flushes the data and the metadata needed to read it back, such as a changed length,
  // but may skip timestamps.
  Status sync() override {
    if (::fdatasync(fd_) != 0) return errnoStatus("fdatasync " + path_);
    return {};
  }

  // Makes sure that at least `bytes` bytes of room follow the write position. With offset_ and
  // end_ at 100, reserve(4096) writes zeros up to 4196; repeating it before any write returns at
  // once. Nothing is synced here.
  Status reserve(uint64_t bytes) override {
    const uint64_t target = offset_ + bytes;
    if (end_ >= target) return {};
    // fallocate alone leaves the blocks marked unwritten, and the first write into each would
    // change the file's extent map all the same: the zeros are written for real. fallocate first
    // still asks for the blocks in one piece; file systems without it just take the writes.
    (void)::posix_fallocate(fd_, static_cast<off_t>(end_), static_cast<off_t>(target - end_));
    static const std::string kZeros(1 << 20, '\0');
    while (end_ < target) {
      size_t chunk = static_cast<size_t>(std::min<uint64_t>(kZeros.size(), target - end_));
      ssize_t n = ::pwrite(fd_, kZeros.data(), chunk, static_cast<off_t>(end_));
      if (n < 0 && errno == EINTR) continue;
      // A pwrite that returns 0 sets no errno, so it is reported as a full disk.
      if (n <= 0) return errnoStatus("reserve " + path_, n == 0 ? ENOSPC : errno);
      end_ += static_cast<uint64_t>(n);
    }
    return {};
  }

  // Cuts the unused zeros off, so that the length is again what was written, and syncs the new
  // length. Without a reserved tail it does nothing, not even a sync.
  Status trim() override {
    if (end_ == offset_) return {};
    if (::ftruncate(fd_, static_cast<off_t>(offset_)) != 0) return errnoStatus("truncate " + path_);
    end_ = offset_;
    return sync();
  }

 private:
  const std::string path_;
  const int fd_;
  uint64_t offset_;  // where the next write goes: the end of what was written
  uint64_t end_;     // the file's length: offset_ plus the reserved zeros
};

Status openFile(const std::string& path, int flags, std::unique_ptr<WritableFile>* file) {
  // Mode 0600 applies only when the file is created: an existing file keeps its permissions.
  int fd = ::open(path.c_str(), flags | O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return errnoStatus("open " + path);
  // The length found here becomes the first write position: appending starts at the end, and
  // O_TRUNC makes it 0. Zeros left by an untrimmed reservation would count as written content.
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    // close may overwrite errno.
    int err = errno;
    ::close(fd);
    return errnoStatus("stat " + path, err);
  }
  *file = std::make_unique<PosixFile>(path, fd, static_cast<uint64_t>(st.st_size));
  return {};
}

class PosixStorageEnv final : public StorageEnv {
 public:
  Status createDirectories(const std::string& dir) override {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return Status::failed("cannot create " + dir + ": " + ec.message());
    return {};
  }

  Status listDirectory(const std::string& dir, std::vector<std::string>* names) override {
    names->clear();
    std::error_code ec;
    // The error_code overloads report failures through ec instead of throwing. Entries come in no
    // particular order, and names found before a failure stay in the list.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      names->push_back(it->path().filename().string());
    }
    if (ec) return Status::failed("cannot list " + dir + ": " + ec.message());
    return {};
  }

  bool fileExists(const std::string& path) override {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
  }

  // Reads until read returns 0, so the size need not be known beforehand. After a failed read,
  // bytes holds the part already read.
  Status readFile(const std::string& path, std::string* bytes) override {
    bytes->clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errnoStatus("open " + path);
    char buffer[1 << 16];
    while (true) {
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        int err = errno;
        ::close(fd);
        return errnoStatus("read " + path, err);
      }
      bytes->append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return {};
  }

  Status openAppendable(const std::string& path, std::unique_ptr<WritableFile>* file) override {
    return openFile(path, 0, file);
  }

  Status openTruncated(const std::string& path, std::unique_ptr<WritableFile>* file) override {
    return openFile(path, O_TRUNC, file);
  }

  Status rename(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) return errnoStatus("rename " + from + " to " + to);
    return {};
  }

  Status remove(const std::string& path) override {
    // A file that is already gone counts as removed, so a clean-up can be repeated.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return errnoStatus("remove " + path);
    return {};
  }

  Status truncate(const std::string& path, uint64_t size) override {
    // Without O_CREAT a missing file is an error rather than a new empty one.
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return errnoStatus("open " + path);
    Status status;
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
      status = errnoStatus("truncate " + path);
    } else if (::fsync(fd) != 0) {
      status = errnoStatus("fsync " + path);
    }
    ::close(fd);
    return status;
  }

  // A file's own sync need not cover its directory entry; this makes creations, renames and
  // removals in dir durable.
  Status syncDirectory(const std::string& dir) override {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errnoStatus("open " + dir);
    Status status;
    if (::fsync(fd) != 0) status = errnoStatus("fsync " + dir);
    ::close(fd);
    return status;
  }
};

}  // namespace

StorageEnv& posixStorageEnv() {
  static PosixStorageEnv env;
  return env;
}

// Repeats short writes: if 10 bytes are given and 4 are taken, the next call gets the other 6. On
// failure the bytes already taken stay in the file.
Status writeAll(WritableFile& file, std::string_view bytes) {
  while (!bytes.empty()) {
    size_t written = 0;
    if (Status status = file.write(bytes, &written); !status.ok()) return status;
    if (written == 0) return Status::failed("a write wrote nothing");  // never loop forever
    // Removing more than the view holds is undefined, so the reported count is capped.
    bytes.remove_prefix(std::min(written, bytes.size()));
  }
  return {};
}

// The order matters: the content is synced under the temporary name before the rename, so that a
// crash cannot leave name pointing at a half-written file. The directory is synced last, to keep
// the rename itself.
Status writeFileDurably(StorageEnv& env, const std::string& dir, const std::string& name, std::string_view bytes) {
  const std::string tmp = dir + "/" + name + ".tmp";
  std::unique_ptr<WritableFile> file;
  Status status = env.openTruncated(tmp, &file);
  if (status.ok()) status = writeAll(*file, bytes);
  if (status.ok()) status = file->sync();
  file.reset();
  if (status.ok()) status = env.rename(tmp, dir + "/" + name);
  // If this sync fails, the new content already stands under name and no temporary file is left.
  if (status.ok()) return env.syncDirectory(dir);
  env.remove(tmp);  // a partial copy only takes space; the start-up removes it too
  return status;
}

}  // namespace tarvola::server
