#pragma once
// The access rules tarvola-db applies without --rules: the text of server/rules/default.json,
// compiled in at build time (docs/rules.md explains them). The in-memory database of the tests
// takes the same text, so the game is tested under the rules it meets in production.
namespace tarvola::server {

extern const char kDefaultRules[];

}  // namespace tarvola::server
