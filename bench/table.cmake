# Frame time of the table's widgets at 8 players with the deal and the throws running, rendered
# offscreen by the SDL back-end. Run from a Release build; it prints ms per frame.
add_executable(table_bench ${CMAKE_CURRENT_LIST_DIR}/table_bench.cc)
target_link_libraries(table_bench PRIVATE tarvola_table_game tarvola_database tarvola_table_widgets tarvola_display_sdl
  benchmark::benchmark)
