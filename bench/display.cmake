# Frame time of the display: a menu-like stage and a busy table, rendered offscreen by the SDL
# back-end. Run from a Release build; it prints ms per frame.
add_executable(display_bench ${CMAKE_CURRENT_LIST_DIR}/display_bench.cc)
target_link_libraries(display_bench PRIVATE tarvola_display_sdl tarvola_art benchmark::benchmark)
