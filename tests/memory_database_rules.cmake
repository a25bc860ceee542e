# The in-memory database enforcing a rules file as tarvola-db does.
tarvola_test(memory_database_rules_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/memory_database_rules_test.cc
  LIBS tarvola_database)
