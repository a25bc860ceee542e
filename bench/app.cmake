# The app's start-up benchmark: time from constructing an App to its login screen.
add_executable(app_bench ${CMAKE_CURRENT_LIST_DIR}/app_bench.cc)
target_link_libraries(app_bench PRIVATE tarvola_app tarvola_database tarvola_ads benchmark::benchmark benchmark::benchmark_main)
