/*
 * Decides which folder this process plays on by trying locks in order: the data folder first, then
 * the numbered copy folders. The note inside a lock is how processes talk: the holder writes its
 * pid and perhaps its service, and a later process reads them to join or to explain a refusal.
 */
#include "app/data_folder_claim.h"

#include <unistd.h>

#include <sstream>

namespace tarvola {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLockFile = "tarvola.lock";
constexpr int kLastCopy = 8;

// Finds the first line that starts with "pid " and returns the rest as text, or "" when there is
// none.
std::string pidOfNote(const std::string& note) {
  std::istringstream lines(note);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("pid ", 0) == 0) return line.substr(4);
  }
  return "";
}

}  // namespace

std::string dataFolderNote(long pid, const std::string& serviceUrl) {
  std::string note = "pid " + std::to_string(pid) + "\n";
  if (!serviceUrl.empty()) note += "service " + serviceUrl + "\n";
  return note;
}

std::string serviceOfNote(const std::string& note) {
  std::istringstream lines(note);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("service ws://", 0) == 0) return line.substr(8);
  }
  return "";
}

DataFolderClaim claimDataFolder(const fs::path& dataFolder) {
  DataFolderClaim claim;
  std::string note, error;
  // Three outcomes: a lock means the folder is ours, an error text means the attempt failed, and
  // neither means another process holds it and note has its words.
  claim.lock = FolderLock::acquire(dataFolder, kLockFile, &note, &error);
  if (claim.lock) {
    claim.folder = dataFolder;
    // Who holds the folder, for a copy started before this one has its service.
    claim.lock->writeNote(dataFolderNote(long(::getpid()), ""));
    return claim;
  }
  if (!error.empty()) {
    claim.refusal = error;
    return claim;
  }
  const std::string pid = pidOfNote(note);
  const std::string first = "another copy of the game" + (pid.empty() ? std::string() : " (pid " + pid + ")") +
                            " plays on " + dataFolder.string();
  claim.firstCopyService = serviceOfNote(note);
  if (claim.firstCopyService.empty()) {
    claim.refusal = first + " without a database service another copy could join (it may still be starting); "
                            "give this one a data folder of its own with --data DIR";
    return claim;
  }
  // The holder of the data folder counts as copy 1, so numbering starts at 2 and seven folders are
  // tried.
  for (int n = 2; n <= kLastCopy; ++n) {
    const fs::path folder = dataFolder / "copies" / std::to_string(n);
    std::string copyNote;
    claim.lock = FolderLock::acquire(folder, kLockFile, &copyNote, &error);
    if (claim.lock) {
      claim.folder = folder;
      claim.lock->writeNote(dataFolderNote(long(::getpid()), ""));
      return claim;
    }
    // A failure ends the search; just a folder already held moves it on to the next number.
    if (!error.empty()) {
      claim.refusal = error;
      return claim;
    }
  }
  claim.refusal = first + ", and " + std::to_string(kLastCopy) + " copies already run on it";
  claim.firstCopyService.clear();
  return claim;
}

}  // namespace tarvola
