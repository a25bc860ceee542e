/*
 * Parses the compiled-in rule text anew on each call and hands the caller its own AccessRules,
 * printing the parser's error before ending the process on failure.
 */
#include "headless/service_access_rules.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "db/default_access_rules.h"

namespace tarvola::testing {

db::AccessRules serviceDefaultAccessRules() {
  std::string error;
  auto rules = db::AccessRules::parseText(db::kDefaultAccessRules, &error);
  if (!rules) {
    std::fprintf(stderr, "the built-in access rules do not parse: %s\n", error.c_str());
    std::abort();
  }
  return std::move(*rules);
}

}  // namespace tarvola::testing
