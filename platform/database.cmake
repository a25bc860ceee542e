# The client-side database: the Database interface and its in-memory implementation.
add_library(tarvola_database
  ${CMAKE_CURRENT_LIST_DIR}/memory_database.cc
)
target_link_libraries(tarvola_database PUBLIC tarvola_db tarvola_db_access_rules tarvola_db_accounts tarvola_platform_core)
