# The App's tests: the TestWorld harness (whole headless Apps on one in-memory database and one
# manual clock) and the headless app tests; the screenshot tests render with the SDL back-end
# offscreen (run them with SDL_VIDEODRIVER=offscreen or dummy) into screenshots/ of the build tree.

tarvola_test(app_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/app_navigation_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/app_ui_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/app_list_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/app_device_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/app_lifecycle_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/app_ads_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/app_desktop_test.cc
  LIBS tarvola_test_world)

tarvola_test(app_screenshot_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/app_screenshot_test.cc
  LIBS tarvola_test_world tarvola_display_sdl tarvola_sdl_leak_suppressions)
target_compile_definitions(app_screenshot_test PRIVATE
  TARVOLA_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")

tarvola_test(table_screenshot_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/table_screenshot_test.cc
  LIBS tarvola_rooms_world tarvola_display_sdl tarvola_sdl_leak_suppressions)
target_compile_definitions(table_screenshot_test PRIVATE
  TARVOLA_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")

# The program as a player runs it: bad command lines, no display, two copies on one data folder.
add_test(NAME game_process_test
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/game_process_test.sh $<TARGET_FILE:tarvola>
          ${CMAKE_CURRENT_BINARY_DIR}/game_process_test)
set_tests_properties(game_process_test PROPERTIES TIMEOUT 120 LABELS integration)

# Playing across machines: two network namespaces made by the test, a player joining a game opened
# with --host over its network address (skipped where namespaces cannot be made).
add_test(NAME lan_join_test
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/lan_join_test.sh $<TARGET_FILE:tarvola>
          ${CMAKE_CURRENT_BINARY_DIR}/lan_join_test)
set_tests_properties(lan_join_test PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77 LABELS integration)

tarvola_test(table_play_screenshot_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/table_play_screenshot_test.cc
  LIBS tarvola_rooms_world tarvola_display_sdl tarvola_sdl_leak_suppressions)
target_compile_definitions(table_play_screenshot_test PRIVATE
  TARVOLA_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
