# The login check of stored passwords, shared by the network service and the in-memory database
# so that both answer a login alike.
add_library(tarvola_db_accounts ${CMAKE_CURRENT_LIST_DIR}/stored_password.cc)
target_link_libraries(tarvola_db_accounts PUBLIC tarvola_db PRIVATE PkgConfig::SODIUM)
