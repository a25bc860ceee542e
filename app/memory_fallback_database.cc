#include "app/memory_fallback_database.h"

#include <cstdlib>

#include "db/default_access_rules.h"

namespace tarvola {

namespace {

// The service's built-in access rules, which the game meets on every service.
db::AccessRules builtInRules() {
  std::string error;
  auto rules = db::AccessRules::parseText(db::kDefaultAccessRules, &error);
  if (!rules) std::abort();  // compiled in from the documented file, which the tests parse
  return std::move(*rules);
}

}  // namespace

MemoryFallbackDatabase::MemoryFallbackDatabase(EventLoop& loop)
    : db_(builtInRules()), connection_(db_.connect(loop)) {}

}  // namespace tarvola
