# The rooms subsystem inside whole headless Apps (TestWorld): the lobby, the start and the venues,
# each client driven through its buttons on one manual clock.
# (app.cmake, which defines tarvola_test_world, is read before this file.)
add_library(tarvola_rooms_world ${CMAKE_CURRENT_LIST_DIR}/rooms_world.cc ${CMAKE_CURRENT_LIST_DIR}/table_world.cc)
target_link_libraries(tarvola_rooms_world PUBLIC tarvola_test_world GTest::gtest)

tarvola_test(rooms_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/rooms_lobby_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/rooms_start_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/rooms_venues_test.cc
  LIBS tarvola_rooms_world)

tarvola_test(rooms_screenshot_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rooms_screenshot_test.cc
  LIBS tarvola_rooms_world tarvola_display_sdl tarvola_sdl_leak_suppressions)
target_compile_definitions(rooms_screenshot_test PRIVATE
  TARVOLA_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")

# The main path against a real tarvola-db (its built-in rules), over real sockets.
if(TARGET tarvola-db)
  tarvola_test(rooms_service_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/rooms_service_test.cc
    LIBS tarvola_app tarvola_remote_database tarvola_http tarvola_ads
         tarvola_server_testing
    LABELS integration)
  # The host's bots on the real service: registered, joined, a hand played, removed, closed.
  tarvola_test(room_bots_service_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/room_bots_service_test.cc
    LIBS tarvola_app tarvola_remote_database tarvola_http tarvola_ads tarvola_bot
         tarvola_server_testing
    LABELS integration)
  # One whole hand of five players on the real service.
  tarvola_test(table_service_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/table_service_test.cc
    LIBS tarvola_app tarvola_remote_database tarvola_http tarvola_ads
         tarvola_server_testing
    LABELS integration)
endif()

# The table's game in whole tables: the deal and the opening of the hand on every client.
tarvola_test(table_deal_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/table_deal_test.cc
  LIBS tarvola_rooms_world)
# The deal animation in whole tables: the card backs' flights, sampled on the manual clock.
tarvola_test(table_deal_animation_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/table_deal_animation_test.cc
  LIBS tarvola_rooms_world)
# The end of a game on every client (the settlement, its writes, the way back to the room).
tarvola_test(table_hand_end_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/table_hand_end_test.cc
  LIBS tarvola_table_game tarvola_database)
# The bidding in whole tables: every way a hand's bidding ends, the choosers, the races.
tarvola_test(table_bidding_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/table_bidding_test.cc
  LIBS tarvola_rooms_world)
# The scoreboard on the room screen, through the room's buttons.
tarvola_test(table_scoreboard_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/table_scoreboard_test.cc
  LIBS tarvola_rooms_world)

# The play of a hand in whole tables: tricks, their booking, the hand's end, the abandon.
tarvola_test(table_play_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/table_play_test.cc
  LIBS tarvola_rooms_world)

# Bots at whole tables, every seat played through its App's controls.
tarvola_test(table_bots_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/table_bots_test.cc
  LIBS tarvola_rooms_world tarvola_bot)
# Whole hands played by bots through the real controls at every table.
tarvola_test(table_play_bots_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/table_play_bots_test.cc
  LIBS tarvola_rooms_world tarvola_bot)
# The bots a room's host seats: their own Apps join, ready and play with the people.
tarvola_test(room_bots_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/room_bots_test.cc
  LIBS tarvola_rooms_world tarvola_bot)
# Whole games to the scoreboard on every client.
tarvola_test(table_game_end_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/table_game_end_test.cc
  LIBS tarvola_rooms_world)
