# The built-in service access rules for the tests' in-memory databases.
add_library(tarvola_test_access_rules ${CMAKE_CURRENT_LIST_DIR}/service_access_rules.cc)
target_link_libraries(tarvola_test_access_rules PUBLIC tarvola_db_access_rules tarvola_default_access_rules)
