# The venues screen's benchmark: one venue of N changes, is published or goes; a guest's time and
# allocations per event, for N = 10, 100 and 500.
add_executable(venues_bench ${CMAKE_CURRENT_LIST_DIR}/venues_bench.cc)
target_link_libraries(venues_bench PRIVATE tarvola_app tarvola_database tarvola_ads)
