# Core services of the client: clocks, the event loop, the local store.
add_library(tarvola_platform_core
  ${CMAKE_CURRENT_LIST_DIR}/clock.cc
  ${CMAKE_CURRENT_LIST_DIR}/event_loop.cc
  ${CMAKE_CURRENT_LIST_DIR}/local_store.cc
)
target_link_libraries(tarvola_platform_core PUBLIC Threads::Threads nlohmann_json::nlohmann_json)

tarvola_test(platform_core_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/event_loop_test.cc ${CMAKE_CURRENT_LIST_DIR}/local_store_test.cc
  LIBS tarvola_platform_core)
