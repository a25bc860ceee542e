# The database contract suite, written once (database_contract.cc) and instantiated per
# implementation. Another implementation links tarvola_database_contract and instantiates
# DatabaseContractTest with its own harness.
add_library(tarvola_database_contract OBJECT ${CMAKE_CURRENT_LIST_DIR}/database_contract.cc)
target_link_libraries(tarvola_database_contract PUBLIC tarvola_database GTest::gtest GTest::gmock)

tarvola_test(memory_database_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/memory_database_contract_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/memory_database_test.cc
  LIBS tarvola_database_contract tarvola_database)
