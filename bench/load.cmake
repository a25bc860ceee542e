# tarvola-load: simulated card tables against tarvola-db, and the bare broadcast baseline server
# (the same binary with --serve-baseline), and the connection storm (--storm). Measure in a Release build.
add_executable(tarvola-load
  ${CMAKE_CURRENT_LIST_DIR}/load/load_main.cc
  ${CMAKE_CURRENT_LIST_DIR}/load/load_clients.cc
  ${CMAKE_CURRENT_LIST_DIR}/load/baseline_server.cc
  ${CMAKE_CURRENT_LIST_DIR}/load/storm.cc
)
target_link_libraries(tarvola-load PRIVATE tarvola_service_process tarvola_beast tarvola_websocket_url Boost::program_options
  nlohmann_json::nlohmann_json Threads::Threads)
# GCC 12 reports a false maybe-uninitialized inside Beast's HTTP response parser (boost::optional).
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/load/storm.cc PROPERTIES COMPILE_OPTIONS -Wno-maybe-uninitialized)
