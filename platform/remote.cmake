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
  PRIVATE tarvola_websocket_url tarvola_beast)

add_library(tarvola_http
  ${CMAKE_CURRENT_LIST_DIR}/http_beast.cc
  ${CMAKE_CURRENT_LIST_DIR}/http_fake.cc
)
target_link_libraries(tarvola_http PUBLIC tarvola_platform_core PRIVATE tarvola_beast)
# Beast's HTTP parser trips GCC 12's maybe-uninitialized analysis inside Boost's own headers.
target_compile_options(tarvola_http PRIVATE -Wno-maybe-uninitialized)

tarvola_test(http_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/http_test.cc
  LIBS tarvola_http tarvola_beast
  OPTIONS -Wno-maybe-uninitialized)
