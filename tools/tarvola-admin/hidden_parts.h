#pragma once
// Where the service's access rules may leave parts of the tree out of what an operator reads, so that an
// import can leave those parts as they are: an export cannot hold them, and an import of that
// export must not take their absence for a removal (users/<name>/password, readable by nobody, is
// the case the built-in access rules have).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/access_rules.h"

namespace tarvola::admin {

class HiddenParts {
 public:
  // From the service's built-in access rules (db/default_access_rules.json, compiled in).
  static HiddenParts builtIn();
  // From a rules file's text, for a service started with its own --rules. Nothing, with *error
  // naming the pattern, when the service would refuse the file.
  static std::optional<HiddenParts> fromRulesText(std::string_view text, std::string* error);

  // True when some pattern strictly below path has a read condition: an operator's read of the
  // node may then lack parts that the service holds. Conservative: a condition that in fact grants
  // operators counts too, which only makes an import write that node key by key.
  bool mayHideBelow(const std::vector<std::string>& path) const { return rules_.mayHideBelow(path); }

 private:
  explicit HiddenParts(db::AccessRules rules) : rules_(std::move(rules)) {}
  db::AccessRules rules_;
};

}  // namespace tarvola::admin
