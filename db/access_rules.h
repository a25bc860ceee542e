#pragma once
// Access rules: who may read and who may write each part of the tree, from a rules file (docs/access-rules.md).
//
// A rules file maps path patterns ("users/$name/msg") to a read and a write condition. A condition
// is a small expression over the connection's identity (auth.device, auth.user, auth.operator) and
// the pattern's variables ($name); a write condition may also test the values stored at paths it
// builds from them (data(...) before the write, newData(...) as the write would leave the tree). For
// an access at a path, the deepest pattern on or above the path that has a condition of that kind
// decides; with none, the access is refused.
//
// A write is checked where it changes something: at each place a value is put, replaced or
// removed (the writes of the delta between the old and the new value), and, where a whole subtree
// is replaced or removed, at every pattern inside it whose node changes. Ancestors of a change are
// not checked, so "users/$name/msg" can let anybody write the inbox of a record that only its owner
// may otherwise write. Places the writer may not read count as changed wherever the write puts a
// value, so writing a hidden value exactly is checked like writing any other.
//
// A read at a path needs the deciding read condition there; the value returned leaves out every
// part below whose deciding read condition refuses.
//
// Both the network service and the in-memory database evaluate the same file through this class.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "db/node.h"
#include "db/path.h"
#include "db/update.h"

namespace tarvola::db {

// The identity of one connection as the access rules see it. Empty strings read as null.
struct AuthIdentity {
  std::string device;  // after anonymous sign-in
  std::string user;    // after login (accounts)
  bool isOperator = false;
};

class AccessRules {
 public:
  // Parses a rules file's JSON. On failure returns nothing with a reason naming the pattern and,
  // for a condition, the position in it.
  static std::optional<AccessRules> parse(const nlohmann::json& file, std::string* error);
  static std::optional<AccessRules> parseText(std::string_view text, std::string* error);
  // Every read and write allowed (tests, tools).
  static AccessRules allowAll();

  AccessRules(AccessRules&&) noexcept;
  AccessRules& operator=(AccessRules&&) noexcept;
  ~AccessRules();

  bool canRead(const AuthIdentity& who, const Path& path) const;
  // The value at path as who may see it: node without the parts below path that who may not
  // read. Returns node itself when nothing is hidden. REQUIRES: canRead(who, path).
  NodePtr filterRead(const AuthIdentity& who, const Path& path, const NodePtr& node) const;
  // True when some pattern below path has a read condition (filterRead may then remove parts);
  // lets callers skip filtering.
  bool mayHideBelow(const Path& path) const;

  // Whether who may apply batch to the tree root. On refusal, *denied (when given) holds the
  // absolute path where the access rules refused.
  bool canWrite(const AuthIdentity& who, const NodePtr& root, const WriteBatch& batch,
                std::string* denied = nullptr) const;

  struct Pattern;  // one node of the pattern trie (rules.cc)

 private:
  explicit AccessRules(std::unique_ptr<Pattern> root);
  std::unique_ptr<Pattern> root_;
};

}  // namespace tarvola::db
