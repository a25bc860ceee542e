#pragma once
// The access rules tarvola-db applies by default, for the in-memory databases of the tests: the
// game's flows are tested under the rules they meet against the real service.
#include "db/rules.h"

namespace tarvola::testing {

// The built-in rules of tarvola-db, parsed (aborts the test binary if they do not parse).
db::Rules serviceDefaultRules();

}  // namespace tarvola::testing
