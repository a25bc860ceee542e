# The remote client against a service: the contract suite (real tarvola-db when it is built, and
# the in-process fake service) and the client's own tests.
add_library(tarvola_remote_test_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/remote_fake_service.cc
  ${CMAKE_CURRENT_LIST_DIR}/remote_tcp_proxy.cc
  ${CMAKE_CURRENT_LIST_DIR}/remote_service_process.cc
)
target_link_libraries(tarvola_remote_test_support PUBLIC tarvola_db tarvola_service_process tarvola_beast
  nlohmann_json::nlohmann_json)

tarvola_test(remote_database_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/remote_database_contract_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/remote_database_test.cc
  LIBS tarvola_database_contract tarvola_remote_database tarvola_remote_test_support
  LOOPS)
if(TARGET tarvola-db)
  target_compile_definitions(remote_database_test PRIVATE TARVOLA_DB_BINARY="$<TARGET_FILE:tarvola-db>")
  add_dependencies(remote_database_test tarvola-db)
endif()
# Beast's HTTP parser trips GCC 12's maybe-uninitialized analysis inside Boost's own headers.
target_compile_options(tarvola_remote_test_support PRIVATE -Wno-maybe-uninitialized)

# An operator's connection against a real tarvola-db with an operator credential.
if(TARGET tarvola-db)
  tarvola_test(remote_operator_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/remote_operator_test.cc
    LIBS tarvola_remote_database tarvola_server_testing
    LABELS integration)
endif()
