# tarvola-load: simulated card tables against tarvola-db, the bare broadcast baseline server (the
# same binary with --serve-baseline), the connection storm (--storm) and the sweep over clients,
# rates and loops (--sweep). Measure in a Release build.
add_library(tarvola_load STATIC
  ${CMAKE_CURRENT_LIST_DIR}/load/load_clients.cc
  ${CMAKE_CURRENT_LIST_DIR}/load/load_step.cc
  ${CMAKE_CURRENT_LIST_DIR}/load/baseline_server.cc
  ${CMAKE_CURRENT_LIST_DIR}/load/measured_servers.cc
  ${CMAKE_CURRENT_LIST_DIR}/load/run_queue_wait.cc
  ${CMAKE_CURRENT_LIST_DIR}/load/storm.cc
  ${CMAKE_CURRENT_LIST_DIR}/load/sweep.cc
  ${CMAKE_CURRENT_LIST_DIR}/load/sweep_plan.cc
)
target_link_libraries(tarvola_load PUBLIC tarvola_service_process tarvola_beast nlohmann_json::nlohmann_json
  Threads::Threads)
# GCC 12 reports a false maybe-uninitialized inside Beast's HTTP response parser (boost::optional).
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/load/storm.cc PROPERTIES COMPILE_OPTIONS -Wno-maybe-uninitialized)

add_executable(tarvola-load ${CMAKE_CURRENT_LIST_DIR}/load/load_main.cc)
target_link_libraries(tarvola-load PRIVATE tarvola_load tarvola_websocket_url Boost::program_options)

# The sweep's verdicts, its ladder of rates and its lists, one table each.
tarvola_test(load_sweep_plan_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/load/sweep_plan_test.cc
  LIBS tarvola_load
  LABELS bench)

# A tiny sweep of the real binary against a real tarvola-db and the baseline: its rows well formed.
if(TARVOLA_BUILD_TESTS)
  add_test(NAME tarvola_load_sweep
    COMMAND ${CMAKE_COMMAND}
      -DTOOL=$<TARGET_FILE:tarvola-load>
      -DSERVICE=$<TARGET_FILE:tarvola-db>
      -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/tarvola_load_sweep
      -P ${CMAKE_CURRENT_LIST_DIR}/load/sweep_test.cmake)
  set_tests_properties(tarvola_load_sweep PROPERTIES LABELS "bench;tools" TIMEOUT 120)
endif()
