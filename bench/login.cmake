# tarvola-login-bench: the ping round trip of an idle connection and the logins answered per second
# while clients log in back to back; in-process core (inline check, worker pools) and a tarvola-db
# process. Named *_bench so that scripts/bench runs it. Measure in a Release build.
add_executable(login_bench ${CMAKE_CURRENT_LIST_DIR}/login_bench.cc)
target_link_libraries(login_bench PRIVATE tarvola_server tarvola_service_process tarvola_beast
  nlohmann_json::nlohmann_json Threads::Threads)
# The service it starts by default is the one of this build.
target_compile_definitions(login_bench PRIVATE TARVOLA_DB_PROGRAM="$<TARGET_FILE:tarvola-db>")
add_dependencies(login_bench tarvola-db)
# GCC 12 reports a false maybe-uninitialized inside Beast's HTTP response parser (boost::optional).
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/login_bench.cc PROPERTIES COMPILE_OPTIONS -Wno-maybe-uninitialized)
