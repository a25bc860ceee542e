/*
 * Checks and extracts the fields of a client's JSON frame, reporting missing or wrongly typed ones
 * through null, false or nullopt. The depth scan works on the raw text, before any frame exists.
 */
#include "server/request_fields.h"

#include <algorithm>

namespace tarvola::server {

using Json = nlohmann::json;

// Brackets inside strings don't count, nor does an escaped quote end a string: {"a":[1,"]"]} gives
// 2.
size_t textDepth(std::string_view text) {
  size_t depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == '}' || c == ']') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

std::string dumpFrame(const nlohmann::ordered_json& frame) {
  return frame.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// The sign is tested before the unsigned conversion, which would turn -1 into a huge number.
bool isRequestId(const Json& id) {
  return (id.is_number_unsigned() || (id.is_number_integer() && id.get<int64_t>() >= 0)) &&
         id.get<uint64_t>() < (uint64_t{1} << 53);
}

// The pointer refers into frame and lasts only while that value does.
const std::string* stringField(const Json& frame, const char* name) {
  auto it = frame.find(name);
  return it != frame.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}

bool positiveInteger(const Json& frame, const char* name, uint64_t* out) {
  auto it = frame.find(name);
  // An unsigned value above 2^63-1 turns negative in this conversion and is refused too.
  if (it == frame.end() || !it->is_number_integer() || it->get<int64_t>() <= 0) return false;
  *out = it->get<uint64_t>();
  return true;
}

std::optional<db::Path> requestPath(const Json& frame, bool allowRoot, std::string* code, std::string* why) {
  const std::string* text = stringField(frame, "path");
  if (!text) {
    *code = "bad_request";
    *why = "\"path\" must be a string";
    return std::nullopt;
  }
  // parsePath is handed why for its own reason; only the code is set here.
  auto path = db::parsePath(*text, why, allowRoot);
  if (!path) {
    *code = "invalid_path";
  } else if (path->size() > db::kMaxDepth) {
    *code = "invalid_path";
    *why = "path deeper than 32 levels";
    return std::nullopt;
  }
  return path;
}

}  // namespace tarvola::server
