# Whole tables of bots in-process: hands per second of wall time, by player count and mode.
add_executable(sim_bench ${CMAKE_CURRENT_LIST_DIR}/sim_bench.cc)
target_link_libraries(sim_bench PRIVATE tarvola_sim_core)
