#include "tools/tarvola-sim/log_replay.h"

namespace tarvola::sim {

bool replayLog(std::istream& log, std::map<std::string, ReplayedRoom>& rooms, std::string& error) {
  std::string line;
  for (int n = 1; std::getline(log, line); ++n) {
    if (line.empty()) continue;
    const Json j = Json::parse(line, nullptr, false);
    if (!j.is_object() || !j.contains("room") || !j["room"].is_string() || !j.contains("member") ||
        !j["member"].is_string() || !j.contains("rev") || !j["rev"].is_number_integer() || !j.contains("changed") ||
        !j["changed"].is_object()) {
      error = "line " + std::to_string(n) + " is not a log line: " + line.substr(0, 200);
      return false;
    }
    std::vector<Json>& values = rooms[j["room"].get<std::string>()].values[j["member"].get<std::string>()];
    if (j["rev"].get<int64_t>() != static_cast<int64_t>(values.size()) + 1) {
      error = "line " + std::to_string(n) + ": rev " + j["rev"].dump() + " after " + std::to_string(values.size());
      return false;
    }
    Json record = values.empty() ? Json(nullptr) : values.back();
    for (const auto& [key, value] : j["changed"].items()) {
      if (value.is_null()) {
        if (record.is_object()) record.erase(key);
      } else {
        record[key] = value;
      }
    }
    // A record whose every key went away is gone.
    if (record.is_object() && record.empty()) record = nullptr;
    values.push_back(std::move(record));
  }
  return true;
}

}  // namespace tarvola::sim
