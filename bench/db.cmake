# Figures of the tree engine and the in-memory database: cost of a room update with its delivery,
# allocations per update, memory per room record, subscribe time. Run in a Release build.
add_executable(db_bench ${CMAKE_CURRENT_LIST_DIR}/db_bench.cc)
target_link_libraries(db_bench PRIVATE tarvola_database benchmark::benchmark)
