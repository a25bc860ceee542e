#pragma once
// An exclusive lock on a folder that one process owns at a time: the service's data directory, the
// game's data folder. It is an advisory lock (flock) on a file in the folder, held for as long as
// the FolderLock lives and dropped by the kernel when the process ends, however it ends, so that a
// crash never leaves a stale lock behind.
//
// The owner may note who it is in the lock file (its process id, the address of its service), and a
// process refused the lock reads that note to say who holds the folder.
#include <filesystem>
#include <memory>
#include <string>

namespace tarvola {

class FolderLock {
 public:
  // Takes the lock on folder/fileName, creating the folder and the file as needed (owner-only).
  // Nothing when another process holds it (*note: what that owner wrote, possibly empty) or the
  // file cannot be opened (*error says why; *note stays empty).
  static std::unique_ptr<FolderLock> acquire(const std::filesystem::path& folder, const std::string& fileName,
                                             std::string* note, std::string* error);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Replaces the note others read (written in place: the lock stays on the same file).
  bool writeNote(const std::string& note);
  const std::filesystem::path& file() const { return file_; }

 private:
  FolderLock(int fd, std::filesystem::path file) : fd_(fd), file_(std::move(file)) {}
  int fd_;
  std::filesystem::path file_;
};

}  // namespace tarvola
