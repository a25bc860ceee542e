# The in-memory database enforcing an access rules file as tarvola-db does.
tarvola_test(memory_database_access_rules_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/memory_database_access_rules_test.cc
  LIBS tarvola_database)
