// The database contract suite against the in-memory implementation.
#include "tests/database_contract.h"
#include "tests/memory_database_harness.h"

namespace tarvola {
namespace {

INSTANTIATE_TEST_SUITE_P(Memory, DatabaseContractTest,
                         ::testing::Values(DatabaseHarnessFactory{
                             "Memory", [] { return std::make_unique<MemoryDatabaseHarness>(); }}),
                         databaseHarnessName);

}  // namespace
}  // namespace tarvola
