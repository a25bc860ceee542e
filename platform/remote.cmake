# The remote database client (the Database interface over the network service's wire protocol)
# and the HTTP client of the app, both on Boost.Beast with a network thread that posts into the
# App's EventLoop.
add_library(tarvola_remote_database
  ${CMAKE_CURRENT_LIST_DIR}/remote_database.cc
  ${CMAKE_CURRENT_LIST_DIR}/remote_database_cache.cc
  ${CMAKE_CURRENT_LIST_DIR}/remote_database_credential.cc
  ${CMAKE_CURRENT_LIST_DIR}/remote_database_transport.cc
)
target_link_libraries(tarvola_remote_database PUBLIC tarvola_database tarvola_db tarvola_platform_core
  PRIVATE Boost::system Threads::Threads)
