#pragma once
// The pure parts of tarvola-admin: the operator credential's sources, the checks of the operator
// nodes' values and of a tree to import, and the plan of requests that imports a whole tree
// within the frame limit without removing what an operator cannot read.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "tools/tarvola-admin/hidden_parts.h"

namespace tarvola::admin {

// The credential from the file (when a path is given) or else from the environment variable's
// value (envValue, may be null). Trailing white space (a final newline) is dropped. Nothing with
// *error when neither gives a non-empty credential. The credential never appears in *error.
std::optional<std::string> loadOperatorKey(const std::string& file, const char* envValue, std::string* error);

// Refuses values that the app cannot read at the operator nodes: man/v must be "s", "t" or "n";
// versione/v an integer. A write above one of them (at "man", or the root) is judged by the part
// of its value that lands there; a write below one would turn it into an object and is refused.
// Other paths pass.
bool checkOperatorValue(const std::string& path, const nlohmann::json& value, std::string* error);

// Refuses a tree to import that the service would refuse a part of: a key that is empty, longer
// than maxKeyBytes, or holds '.', '#', '$', '[', ']', '/' or a control character; nesting deeper
// than maxDepth keys; the operator nodes as checkOperatorValue. Checked before anything is written,
// so that an import that takes many frames cannot stop half-way on such input.
bool checkImportTree(const nlohmann::json& tree, size_t maxDepth, size_t maxKeyBytes, std::string* error);

// The requests (frames without id) that make the service's tree what tree says, given current,
// the tree as this operator reads it (parts that the access rules hide from operators are missing there):
// - a node that tree lacks (or holds only null, {} or [] at) is removed whole: the file says which
//   records exist, so a user record absent from it goes, password and all;
// - a node under which hidden may leave parts out (with the built-in access rules: the root, users and
//   users/<name>) is written key by key, so that a part neither tree nor current holds is left as
//   it is: a password stays unless tree itself carries one for that user;
// - every other node of tree replaces the service's node.
// The writes go in updates at the root, several per update while the frame stays within
// maxFrameBytes, so that a tree whose writes fit one frame is imported in one atomic update. A
// node too big for one frame is removed and rebuilt from its children the same way (that part is
// not atomic). Nothing, with *error naming the path, when a single value cannot fit in any frame.
std::optional<std::vector<nlohmann::json>> planImport(const nlohmann::json& current, const nlohmann::json& tree,
                                                      const HiddenParts& hidden, size_t maxFrameBytes,
                                                      std::string* error);

}  // namespace tarvola::admin
