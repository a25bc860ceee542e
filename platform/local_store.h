#pragma once
// The small key-value store that survives restarts: the signed-in user's name, the three sound and
// vibration switches, the pending penalty and the time of the next free spin.
//
// Values are JSON scalars (strings, booleans, integers, numbers). Changes live in memory until
// flush() writes the whole store to disk; the write goes to a temporary file in the same folder that
// is synced and then renamed over the old one, so a crash leaves either the old store or the new one,
// never a torn one. A file that cannot be read or parsed starts the store empty; the damaged file is
// kept beside it (named "<file>.damaged-<unix ms>") for inspection, and the store never throws.
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tarvola {

class LocalStore {
 public:
  virtual ~LocalStore() = default;
  // The stored value, or nothing when the key is absent.
  virtual std::optional<nlohmann::json> get(const std::string& key) const = 0;
  virtual void set(const std::string& key, nlohmann::json value) = 0;
  virtual void remove(const std::string& key) = 0;
  // Removes every key (logout); like every change, written to disk by the next flush().
  virtual void clear() = 0;
  // Writes the store to disk. Returns false (and keeps the previous file) if the write failed.
  virtual bool flush() = 0;

  bool has(const std::string& key) const { return get(key).has_value(); }
  std::string getString(const std::string& key, const std::string& fallback = "") const;
  bool getBool(const std::string& key, bool fallback = false) const;
  int64_t getInt(const std::string& key, int64_t fallback = 0) const;
};

// The store in a file on disk. The default name is the one the app has always used.
class FileLocalStore final : public LocalStore {
 public:
  static constexpr const char* kDefaultFileName = "tarvolaOn2.qdat";

  using Logger = std::function<void(const std::string&)>;
  // Opens (or starts empty) the store in folder/fileName, creating the folder if needed.
  FileLocalStore(std::filesystem::path folder, Logger log = nullptr,
                 std::string fileName = kDefaultFileName);

  std::optional<nlohmann::json> get(const std::string& key) const override;
  void set(const std::string& key, nlohmann::json value) override;
  void remove(const std::string& key) override;
  void clear() override;
  bool flush() override;

  const std::filesystem::path& path() const { return path_; }

 private:
  void load();
  void quarantine(const std::string& why);
  void note(const std::string& line) const;

  std::filesystem::path path_;
  Logger log_;
  nlohmann::json values_ = nlohmann::json::object();
};

// A store that never touches the disk: for tests and for runs that must leave no trace.
class MemoryLocalStore final : public LocalStore {
 public:
  std::optional<nlohmann::json> get(const std::string& key) const override;
  void set(const std::string& key, nlohmann::json value) override { values_[key] = std::move(value); }
  void remove(const std::string& key) override { values_.erase(key); }
  void clear() override { values_ = nlohmann::json::object(); }
  bool flush() override {
    ++flushes_;
    flushed_ = values_;
    return true;
  }
  // What the last flush() wrote, as a restart would read it back.
  const nlohmann::json& flushed() const { return flushed_; }
  int flushCount() const { return flushes_; }

 private:
  nlohmann::json values_ = nlohmann::json::object();
  nlohmann::json flushed_ = nlohmann::json::object();
  int flushes_ = 0;
};

// The folder where the app keeps its data: $XDG_DATA_HOME/tarvola, else ~/.local/share/tarvola,
// else ./tarvola-data when neither is set.
std::filesystem::path defaultDataFolder();

}  // namespace tarvola
