# The built-in service rules for the tests' in-memory databases.
add_library(tarvola_test_rules ${CMAKE_CURRENT_LIST_DIR}/service_rules.cc)
target_link_libraries(tarvola_test_rules PUBLIC tarvola_db_rules tarvola_default_rules)
