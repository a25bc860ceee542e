# The game as a desktop program: the start-up of the real program to its login screen (cold and
# warm data folder), and what a window costs on a still screen and on an animated one.
add_executable(desktop_bench ${CMAKE_CURRENT_LIST_DIR}/desktop_bench.cc)
target_link_libraries(desktop_bench PRIVATE tarvola_app tarvola_display_sdl tarvola_ads)
target_compile_definitions(desktop_bench PRIVATE TARVOLA_PROGRAM="$<TARGET_FILE:tarvola>")
add_dependencies(desktop_bench tarvola)
