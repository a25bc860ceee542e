/*
 * Parses the server's built-in rules text afresh on each call, caching nothing.
 */
#include "tests/service_rules.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "server/default_rules.h"

namespace tarvola::testing {

db::Rules serviceDefaultRules() {
  std::string error;
  auto rules = db::Rules::parseText(server::kDefaultRules, &error);
  if (!rules) {
    std::fprintf(stderr, "the built-in rules do not parse: %s\n", error.c_str());
    std::abort();
  }
  // `*rules` is an lvalue, so returning it without the move would request a copy.
  return std::move(*rules);
}

}  // namespace tarvola::testing
