#pragma once
// The access rules tarvola-db applies by default, for the in-memory databases of the tests: the
// game's flows are tested under the access rules they meet against the real service.
#include "db/access_rules.h"

namespace tarvola::testing {

// The built-in access rules of tarvola-db, parsed (aborts the test binary if they do not parse).
db::AccessRules serviceDefaultAccessRules();

}  // namespace tarvola::testing
