/*
 * Implements the folder lock with a non-blocking flock on a file that is opened without
 * truncation, so a refused caller can still read the owner's note. The open descriptor carries the
 * lock from acquire() to the destructor, and writeNote() works through the same descriptor.
 */
#include "platform/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tarvola {

namespace fs = std::filesystem;

namespace {

std::string readAll(int fd) {
  std::string text;
  char buffer[512];
  off_t offset = 0;
  while (text.size() < 4096) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
    if (n <= 0) break;
    text.append(buffer, size_t(n));
    offset += n;
  }
  return text;
}

}  // namespace

std::unique_ptr<FolderLock> FolderLock::acquire(const fs::path& folder, const std::string& fileName, std::string* note,
                                                std::string* error) {
  note->clear();
  error->clear();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    *error = "cannot create " + folder.string() + ": " + ec.message();
    return nullptr;
  }
  const fs::path file = folder / fileName;
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = "cannot open " + file.string() + ": " + std::strerror(errno);
    return nullptr;
  }
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    // Saved at once, because the calls below may overwrite errno.
    const int why = errno;
    if (why == EWOULDBLOCK) {
      *note = readAll(fd);
    } else {
      *error = "cannot lock " + file.string() + ": " + std::strerror(why);
    }
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<FolderLock>(new FolderLock(fd, file));
}

// Closing the descriptor releases the lock; the file and its note stay on disk.
FolderLock::~FolderLock() { ::close(fd_); }

bool FolderLock::writeNote(const std::string& note) {
  // Truncating first keeps the tail of a longer old note from surviving. A failure further down
  // returns false with the note incomplete.
  if (::ftruncate(fd_, 0) != 0) return false;
  size_t written = 0;
  while (written < note.size()) {
    const ssize_t n = ::pwrite(fd_, note.data() + written, note.size() - written, off_t(written));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += size_t(n);
  }
  return true;
}

}  // namespace tarvola
