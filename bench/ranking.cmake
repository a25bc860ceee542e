# The rankings benchmark: the ordered query of the first 300 by respect over 1,000, 10,000 and
# 100,000 users, with and without the service's index (time to the 300th row, bytes, the cost of
# a write), and one client's screen.
add_executable(ranking_bench ${CMAKE_CURRENT_LIST_DIR}/ranking_bench.cc)
target_link_libraries(ranking_bench PRIVATE tarvola_server tarvola_app tarvola_database tarvola_ads)
