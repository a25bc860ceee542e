#pragma once
// Reading the fields of a client frame (docs/protocol.md sections 2 and 3), shared by the op
// handlers of ServiceCore. Nothing here answers the client: callers turn a refusal into an error.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "db/path.h"

namespace tarvola::server {

// Nesting depth of JSON text, scanned before parsing so that no later stage sees absurd depths.
size_t textDepth(std::string_view text);
// A frame as sent. Replaces, never throws: a message may quote a client's key that is not UTF-8.
std::string dumpFrame(const nlohmann::ordered_json& frame);
// A request id: a non-negative integer below 2^53.
bool isRequestId(const nlohmann::json& id);
// The string field name of frame, or null when it is missing or not a string.
const std::string* stringField(const nlohmann::json& frame, const char* name);
// The field name of frame as a positive integer; false when it is none.
bool positiveInteger(const nlohmann::json& frame, const char* name, uint64_t* out);
// The path field of a request; allowRoot for ops that may address the root. On refusal, the error
// code in *code and the reason in *why.
std::optional<db::Path> requestPath(const nlohmann::json& frame, bool allowRoot, std::string* code, std::string* why);

}  // namespace tarvola::server
