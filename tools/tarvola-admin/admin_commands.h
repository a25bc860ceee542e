#pragma once
// The pure parts of tarvola-admin: the operator credential's sources, the checks of the operator
// nodes' values, and the plan of requests that imports a whole tree within the frame limit.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarvola::admin {

// The credential from the file (when a path is given) or else from the environment variable's
// value (envValue, may be null). Trailing white space (a final newline) is dropped. Nothing with
// *error when neither gives a non-empty credential. The credential never appears in *error.
std::optional<std::string> loadOperatorKey(const std::string& file, const char* envValue, std::string* error);

// Refuses values that the app cannot read at the operator nodes: man/v must be "s", "t" or "n";
// versione/v an integer. Other paths pass.
bool checkOperatorValue(const std::string& path, const nlohmann::json& value, std::string* error);

// The requests (frames without id) that make the service's tree equal to tree: a remove of every
// top-level key of currentKeys that tree lacks, then updates at the root that replace each
// top-level key, several per update while the frame stays within maxFrameBytes. A node too big
// for one frame is removed and rebuilt from its children the same way (that part is not atomic).
std::vector<nlohmann::json> planImport(const std::vector<std::string>& currentKeys, const nlohmann::json& tree,
                                       size_t maxFrameBytes);

}  // namespace tarvola::admin
