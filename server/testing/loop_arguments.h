#pragma once
// The number of event loops the tests run tarvola-db with. The test suite runs its service tests
// twice: as the service starts by default (a loop per core), and with TARVOLA_DB_LOOPS=1 in the
// environment (cmake/TarvolaTest.cmake, LOOPS), one loop; this turns that into the command-line flag.
#include <cstdlib>
#include <string>
#include <vector>

namespace tarvola::server::testing {

inline std::vector<std::string> loopArgumentsFromEnvironment() {
  const char* loops = std::getenv("TARVOLA_DB_LOOPS");
  if (!loops || !*loops) return {};
  return {"--loops", loops};
}

}  // namespace tarvola::server::testing
