#include "tools/tarvola-admin/hidden_parts.h"

#include <stdexcept>

#include "db/default_access_rules.h"

namespace tarvola::admin {

HiddenParts HiddenParts::builtIn() {
  std::string error;
  std::optional<db::AccessRules> rules = db::AccessRules::parseText(db::kDefaultAccessRules, &error);
  // The service refuses to start with rules it cannot parse, so this is a broken build.
  if (!rules) throw std::logic_error("the built-in access rules do not parse: " + error);
  return HiddenParts(std::move(*rules));
}

std::optional<HiddenParts> HiddenParts::fromRulesText(std::string_view text, std::string* error) {
  std::optional<db::AccessRules> rules = db::AccessRules::parseText(text, error);
  if (!rules) return std::nullopt;
  return HiddenParts(std::move(*rules));
}

}  // namespace tarvola::admin
