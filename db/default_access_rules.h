#pragma once
// The access rules tarvola-db applies without --rules: the text of db/default_access_rules.json,
// compiled in at build time (docs/access-rules.md explains them). The in-memory database of the tests
// takes the same text, so the game is tested under the access rules it meets in production.
namespace tarvola::db {

extern const char kDefaultAccessRules[];

}  // namespace tarvola::db
