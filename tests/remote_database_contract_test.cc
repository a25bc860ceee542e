// The database contract suite against the remote client: with the real tarvola-db (started on
// port 0 with a fresh data folder) and with the in-process FakeService of the client's own tests.
#include "tests/database_contract.h"
#include "tests/remote_database_harness.h"

namespace tarvola {
namespace {

std::unique_ptr<DatabaseHarness> fakeServiceHarness() {
  return std::make_unique<RemoteDatabaseHarness>(std::make_unique<FakeRemoteService>());
}

#ifdef TARVOLA_DB_BINARY
std::unique_ptr<DatabaseHarness> realServiceHarness() {
  auto service = std::make_unique<ProcessRemoteService>(TARVOLA_DB_BINARY);
  if (!service->ok()) ADD_FAILURE() << "tarvola-db did not start: " << service->failure();
  return std::make_unique<RemoteDatabaseHarness>(std::move(service));
}
#endif

INSTANTIATE_TEST_SUITE_P(Remote, DatabaseContractTest,
                         ::testing::Values(
#ifdef TARVOLA_DB_BINARY
                             DatabaseHarnessFactory{"Service", realServiceHarness},
#endif
                             DatabaseHarnessFactory{"FakeService", fakeServiceHarness}),
                         databaseHarnessName);

}  // namespace
}  // namespace tarvola
