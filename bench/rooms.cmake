# The lobby benchmark: one member of eight toggles ready; writes, deliveries, bytes and handler
# time per toggle.
add_executable(rooms_bench ${CMAKE_CURRENT_LIST_DIR}/rooms_bench.cc)
target_link_libraries(rooms_bench PRIVATE tarvola_app tarvola_database tarvola_ads)
# A whole hand at eight players: writes, deliveries, bytes and client time per trick.
add_executable(play_bench ${CMAKE_CURRENT_LIST_DIR}/play_bench.cc)
target_link_libraries(play_bench PRIVATE tarvola_app tarvola_database tarvola_ads)
