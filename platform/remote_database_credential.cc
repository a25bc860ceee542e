/*
 * Keeps one credential as a single line of text: storing adds a newline, loading strips trailing
 * line ends, and a file that cannot be opened reads as no credential.
 */
#include "platform/remote_database_credential.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace tarvola {

std::string loadDeviceCredential(const std::string& file) {
  if (file.empty()) return "";
  std::ifstream in(file, std::ios::binary);
  if (!in) return "";
  std::stringstream text;
  text << in.rdbuf();
  std::string credential = text.str();
  while (!credential.empty() && (credential.back() == '\n' || credential.back() == '\r')) credential.pop_back();
  return credential;
}

bool storeDeviceCredential(const std::string& file, const std::string& credential) {
  if (file.empty()) return true;
  // A file that is already gone counts as removed.
  if (credential.empty()) return ::unlink(file.c_str()) == 0 || errno == ENOENT;
  const std::string temp = file + ".tmp";
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::fchmod(fd, 0600);  // also when the temporary file existed with other permissions
  const std::string line = credential + "\n";
  bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  // The data must reach the disk before the rename, or a crash could leave the new name on an
  // empty file. The call stands left of && so that it runs after a failed write too.
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (!ok || std::rename(temp.c_str(), file.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace tarvola
