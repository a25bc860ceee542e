# The access-rules engine: access rules files evaluated against a connection's identity, shared by the
# network service and the in-memory database.
add_library(tarvola_db_access_rules
  ${CMAKE_CURRENT_LIST_DIR}/access_rules.cc
  ${CMAKE_CURRENT_LIST_DIR}/access_rules_expr.cc
)
target_link_libraries(tarvola_db_access_rules PUBLIC tarvola_db)

tarvola_test(db_access_rules_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/access_rules_test.cc
  LIBS tarvola_db_access_rules)
