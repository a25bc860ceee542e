#include "tools/tarvola-admin/hidden_parts.h"

#include <stdexcept>

#include "server/default_rules.h"

namespace tarvola::admin {

HiddenParts HiddenParts::builtIn() {
  std::string error;
  std::optional<db::Rules> rules = db::Rules::parseText(server::kDefaultRules, &error);
  // The service refuses to start with rules it cannot parse, so this is a broken build.
  if (!rules) throw std::logic_error("the built-in rules do not parse: " + error);
  return HiddenParts(std::move(*rules));
}

std::optional<HiddenParts> HiddenParts::fromRulesText(std::string_view text, std::string* error) {
  std::optional<db::Rules> rules = db::Rules::parseText(text, error);
  if (!rules) return std::nullopt;
  return HiddenParts(std::move(*rules));
}

}  // namespace tarvola::admin
