/*
 * Rebuilds the store's state at start-up from the snapshot and the journal files it does not
 * cover. recover() loads the snapshot first, since that gives the revision and the file index to
 * go on from, then takes the files in ascending order: scanRecords() splits each into payloads,
 * decodeRecord() checks their shape and replay() applies them. Failures travel up as text, empty
 * meaning success, and end the recovery at once. No writer may be at work on the directory yet,
 * because files are removed and truncated here.
 */
#include "server/journal_recovery.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include <nlohmann/json.hpp>

#include "db/update.h"
#include "server/journal_format.h"

namespace tarvola::server {
namespace {

using nlohmann::json;

// A journal payload, decoded and checked: what the writer writes and nothing else.
struct JournalRecord {
  // Update uses revision and writes, the other two use device and value.
  enum class Kind { Update, Device, Binding } kind = Kind::Update;
  uint64_t revision = 0;
  std::vector<std::pair<std::string, json>> writes;
  std::string device, value;  // value: the secret's hash (Device) or the user (Binding)
};

bool isText(const json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string();
}

// Empty on success; else why the payload is not a record.
std::string decodeRecord(std::string_view payload, JournalRecord* out) {
  json record = json::parse(payload, nullptr, false);
  if (record.is_discarded() || !record.is_object()) return "not a JSON object";
  if (record.contains("d")) {
    // A device record: {"d", "h"} registers a device, {"d", "u"} sets its binding ("" unbinds).
    bool binding = record.contains("u");
    // Checked before the get calls below, which throw on a value that is not a string.
    if (!isText(record, "d") || !isText(record, binding ? "u" : "h")) return "a device record is malformed";
    out->kind = binding ? JournalRecord::Kind::Binding : JournalRecord::Kind::Device;
    out->device = record["d"].get<std::string>();
    out->value = record[binding ? "u" : "h"].get<std::string>();
    return "";
  }
  auto r = record.find("r");
  auto w = record.find("w");
  // Parsed JSON counts as unsigned only for whole numbers from 0 up, so -1 and 1.5 are refused.
  if (r == record.end() || !r->is_number_unsigned()) return "an update record without a revision";
  if (w == record.end() || !w->is_array()) return "an update record without its writes";
  out->kind = JournalRecord::Kind::Update;
  out->revision = r->get<uint64_t>();
  for (const json& write : *w) {
    if (!write.is_array() || write.size() != 2 || !write[0].is_string()) {
      return "an update record whose writes are not [path, value] pairs";
    }
    out->writes.emplace_back(write[0].get<std::string>(), write[1]);
  }
  return "";
}

// Reads the snapshot's map of strings under key into *out. An absent key is an empty map (a
// snapshot from before the key existed); anything but an object of strings is not.
bool readStringMap(const json& snap, const char* key, std::map<std::string, std::string>* out) {
  auto it = snap.find(key);
  if (it == snap.end() || it->is_null()) return true;
  if (!it->is_object()) return false;
  for (const auto& [name, value] : it->items()) {
    // What was copied before a bad value stays in *out; the error makes the caller give up the
    // state.
    if (!value.is_string()) return false;
    (*out)[name] = value.get<std::string>();
  }
  return true;
}

// Loads the snapshot into *state; *journalStart is the first journal file it does not cover.
std::string loadSnapshot(StorageEnv& env, const std::string& path, RecoveredState* state, int64_t* journalStart) {
  std::string bytes;
  if (Status read = env.readFile(path, &bytes); !read.ok()) return read.error;
  json snap = json::parse(bytes, nullptr, false);
  // A missing key reads as null, so the checks below need no separate test for absence.
  auto field = [&](const char* key) { return snap.is_object() && snap.contains(key) ? snap[key] : json(); };
  if (snap.is_discarded() || !snap.is_object() || field("format") != 1) {
    return "the snapshot " + path + " is not readable";
  }
  auto count = [&](const char* key) { return field(key).is_null() || field(key).is_number_unsigned(); };
  if (!count("rev") || !count("journal")) return "the snapshot " + path + ": its rev or journal is not a count";
  std::string why;
  if (!db::nodeFromJson(field("tree"), db::kMaxDepth, &state->root, &why)) {
    return "the snapshot's tree is invalid: " + why;
  }
  state->revision = snap.value("rev", uint64_t{0});
  *journalStart = static_cast<int64_t>(std::min<uint64_t>(snap.value("journal", uint64_t{0}), INT64_MAX));
  if (!readStringMap(snap, "devices", &state->devices) || !readStringMap(snap, "deviceUsers", &state->bindings)) {
    return "the snapshot " + path + ": its devices or device bindings are not maps of text";
  }
  return "";
}

// Replays the records of one journal file into *state.
std::string replay(const std::string& path, std::string_view bytes, const std::vector<std::string_view>& records,
                   RecoveredState* state) {
  for (std::string_view payload : records) {
    JournalRecord record;
    std::string why = decodeRecord(payload, &record);
    // The payloads are views into bytes, so the pointer difference is an offset; less the 8 header
    // bytes it is the record's start. A payload at byte 48 is reported as byte 40.
    auto where = [&] { return path + ": record at byte " + std::to_string(payload.data() - bytes.data() - 8) + ": "; };
    if (!why.empty()) return where() + why;
    switch (record.kind) {
      case JournalRecord::Kind::Device:
        // Device and binding records carry no revision; a later one replaces an earlier one, so
        // the order of replay decides.
        state->devices[record.device] = record.value;
        break;
      case JournalRecord::Kind::Binding:
        if (record.value.empty()) {
          state->bindings.erase(record.device);
        } else {
          state->bindings[record.device] = record.value;
        }
        break;
      case JournalRecord::Kind::Update: {
        // With the snapshot at revision 12, a record of 12 is skipped and one of 13 applied, so no
        // update runs twice.
        if (record.revision <= state->revision) break;  // in the snapshot already
        db::WriteBatch batch;
        // The batch is built whole before it is applied, so a refused write leaves root and
        // revision as they were.
        if (!db::makeWriteBatch({}, record.writes, &batch, &why)) {
          return where() + "the update of revision " + std::to_string(record.revision) + ": " + why;
        }
        state->root = db::applyUpdate(state->root, batch).root;
        state->revision = record.revision;
        break;
      }
    }
  }
  return "";
}

std::string recover(StorageEnv& env, const std::string& dir, const std::function<void(const std::string&)>& log,
                    RecoveredState* state) {
  if (Status made = env.createDirectories(dir); !made.ok()) return made.error;
  env.remove(dir + "/" + kSnapshotFileName + ".tmp");  // a snapshot being written when the service stopped

  int64_t journalStart = 0;
  const std::string snapshotPath = dir + "/" + kSnapshotFileName;
  // Without a snapshot the start index stays 0, and the whole journal is replayed onto an empty
  // state.
  if (env.fileExists(snapshotPath)) {
    if (std::string why = loadSnapshot(env, snapshotPath, state, &journalStart); !why.empty()) return why;
  }

  std::map<int64_t, std::string> files;
  if (Status listed = listJournalFiles(env, dir, &files); !listed.ok()) return listed.error;
  // The store opens file lastJournal + 1, so this must hold even when no file is left: a snapshot
  // naming journal 5 gives 4 and then file 5, and an empty directory gives -1 and then file 0.
  state->lastJournal = journalStart - 1;
  for (auto it = files.begin(); it != files.end(); ++it) {
    const auto& [index, path] = *it;
    if (index < journalStart) {  // covered by the snapshot; left by a stop before its deletion
      env.remove(path);
      continue;
    }
    // Has to outlive scan, whose records are views into it.
    std::string bytes;
    if (Status read = env.readFile(path, &bytes); !read.ok()) return read.error;
    RecordScan scan = scanRecords(bytes);
    if (!scan.corruption.empty()) return path + ": " + scan.corruption;
    if (scan.tornTail) {
      // The writer trims and syncs a file before it opens the next, and a start cuts the tail of
      // the last one, so a torn tail further back is damage and not a crash while appending.
      if (std::next(it) != files.end()) {
        return path + ": damaged record at byte " + std::to_string(scan.goodBytes) + " in a journal file that is not the last";
      }
      if (!scan.reservedOnly) {
        log("dropped a torn last journal record: " + path + ", " + std::to_string(bytes.size() - scan.goodBytes) +
            " bytes at byte " + std::to_string(scan.goodBytes));
      }
      // The store appends to a new file, so at the next start this one is no longer the last, and
      // a tail left in it would be refused by the check above.
      if (Status cut = env.truncate(path, scan.goodBytes); !cut.ok()) return "cannot truncate: " + cut.error;
    }
    if (std::string why = replay(path, bytes, scan.records, state); !why.empty()) return why;
    state->lastJournal = index;
  }
  return "";
}

}  // namespace

// Padding to 16 digits gives names of a fixed length, 8 + 16 + 4 = 28, which listJournalFiles()
// looks for; index 7 becomes journal.0000000000000007.log.
std::string journalFileName(int64_t index) {
  char name[64];
  std::snprintf(name, sizeof name, "journal.%016lld.log", static_cast<long long>(index));
  return name;
}

Status listJournalFiles(StorageEnv& env, const std::string& dir, std::map<int64_t, std::string>* files) {
  files->clear();
  std::vector<std::string> names;
  if (Status listed = env.listDirectory(dir, &names); !listed.ok()) return listed;
  for (const std::string& name : names) {
    if (name.size() == 28 && name.starts_with("journal.") && name.ends_with(".log")) {
      std::string digits = name.substr(8, 16);
      // Any 16 digits fit in a 64-bit integer, so after this check stoll() cannot throw.
      if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        (*files)[std::stoll(digits)] = dir + "/" + name;
      }
    }
  }
  return {};
}

Recovery recoverDataDirectory(StorageEnv& env, const std::string& dir, const std::function<void(const std::string&)>& log) {
  Recovery recovery;
  try {
    recovery.error = recover(env, dir, log, &recovery.state);
  } catch (const std::exception& e) {  // out of memory on a huge file: still a reason, not a crash
    recovery.error = dir + ": " + e.what();
  }
  return recovery;
}

}  // namespace tarvola::server
