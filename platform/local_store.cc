/*
 * Keeps a set of JSON values in memory and moves it to and from one file. Opening a file store
 * creates the folder and loads the file; content that is not a JSON object is renamed aside and
 * the store begins empty. The typed getters sit on the virtual get(), so both kinds of store share
 * their fallback rules. Changes touch only values_ until flush() writes a temporary file, syncs
 * it, renames it over the real one and syncs the folder, in that order.
 */
#include "platform/local_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

namespace tarvola {

namespace fs = std::filesystem;
using nlohmann::json;

std::string LocalStore::getString(const std::string& key, const std::string& fallback) const {
  auto v = get(key);
  // A value of another type counts as absent: a stored 40 read as a string gives the fallback.
  return v && v->is_string() ? v->get<std::string>() : fallback;
}

bool LocalStore::getBool(const std::string& key, bool fallback) const {
  auto v = get(key);
  return v && v->is_boolean() ? v->get<bool>() : fallback;
}

int64_t LocalStore::getInt(const std::string& key, int64_t fallback) const {
  auto v = get(key);
  if (!v) return fallback;
  if (v->is_number_integer()) return v->get<int64_t>();
  // A fraction is cut toward zero: a stored 40.9 reads as 40.
  if (v->is_number()) return static_cast<int64_t>(v->get<double>());
  return fallback;
}

std::optional<json> MemoryLocalStore::get(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return *it;
}

FileLocalStore::FileLocalStore(fs::path folder, Logger log, std::string fileName)
    : path_(folder / fileName), log_(std::move(log)) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) note("local store: cannot create " + folder.string() + ": " + ec.message());
  load();
}

void FileLocalStore::note(const std::string& line) const {
  if (log_) {
    log_(line);
  } else {
    std::cerr << line << "\n";
  }
}

void FileLocalStore::load() {
  std::error_code ec;
  // On a first run values_ stays the empty object and nothing is logged.
  if (!fs::exists(path_, ec)) return;
  std::ifstream in(path_, std::ios::binary);
  if (!in) {
    quarantine("cannot be opened");
    return;
  }
  std::stringstream text;
  text << in.rdbuf();
  json parsed = json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  // With exceptions off, a syntax error comes back as a discarded value. Valid JSON such as
  // [1,2,3] is turned away too, since the store looks values up by string key.
  if (parsed.is_discarded() || !parsed.is_object()) {
    quarantine("is not a valid store");
    return;
  }
  values_ = std::move(parsed);
}

void FileLocalStore::quarantine(const std::string& why) {
  auto stamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
  fs::path kept = path_;
  kept += ".damaged-" + std::to_string(stamp);
  std::error_code ec;
  // The next successful flush() replaces whatever is at path_, so the damaged file has to move
  // away first.
  fs::rename(path_, kept, ec);
  note("local store: " + path_.filename().string() + " " + why + "; starting empty" +
       (ec ? " (could not keep the damaged file: " + ec.message() + ")"
           : ", damaged file kept as " + kept.filename().string()));
  values_ = json::object();
}

std::optional<json> FileLocalStore::get(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return *it;
}

void FileLocalStore::set(const std::string& key, json value) { values_[key] = std::move(value); }
void FileLocalStore::remove(const std::string& key) { values_.erase(key); }
void FileLocalStore::clear() { values_ = json::object(); }

namespace {
// Writes all of data to a new file at path and syncs it; false on any failure.
bool writeSynced(const fs::path& path, const std::string& data, std::string& error) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < data.size()) {
    // write() may take fewer bytes than asked: if it takes 4 of 10, the next round offers the
    // other 6 from offset 4.
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      ::close(fd);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  // The contents must reach the disk before flush() renames the file, or a crash could leave the
  // real name on incomplete data.
  bool ok = ::fsync(fd) == 0;
  if (!ok) error = std::strerror(errno);
  // close() stands first so that it runs even when fsync() failed.
  ok = (::close(fd) == 0) && ok;
  return ok;
}

// Makes the rename itself durable. Failures are ignored, as the new file is already in place.
void syncFolder(const fs::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}
}  // namespace

bool FileLocalStore::flush() {
  fs::path temp = path_;
  temp += ".tmp";
  std::string error;
  if (!writeSynced(temp, values_.dump(), error)) {
    note("local store: cannot write " + temp.filename().string() + ": " + error);
    std::error_code ignored;
    fs::remove(temp, ignored);
    return false;
  }
  std::error_code ec;
  fs::rename(temp, path_, ec);
  if (ec) {
    note("local store: cannot replace " + path_.filename().string() + ": " + ec.message());
    fs::remove(temp, ec);
    return false;
  }
  syncFolder(path_.parent_path());
  return true;
}

fs::path defaultDataFolder() {
  // An empty variable counts as unset and falls through to the next choice.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "tarvola";
  if (const char* home = std::getenv("HOME"); home && *home)
    return fs::path(home) / ".local" / "share" / "tarvola";
  return fs::path("tarvola-data");
}

}  // namespace tarvola
