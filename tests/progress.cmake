# The progress subsystem inside whole headless Apps (TestWorld): statistics, objectives, rankings,
# the wheel and the rewarded video's spin. (app.cmake, which defines tarvola_test_world, is read
# before this file.)
tarvola_test(progress_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/progress_test.cc
  LIBS tarvola_test_world)

tarvola_test(progress_screenshot_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/progress_screenshot_test.cc
  LIBS tarvola_test_world tarvola_display_sdl tarvola_sdl_leak_suppressions)
target_compile_definitions(progress_screenshot_test PRIVATE
  TARVOLA_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")

# The rankings and a free spin against a real tarvola-db (its built-in rules and default index).
if(TARGET tarvola-db)
  tarvola_test(progress_service_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/progress_service_test.cc
    LIBS tarvola_app tarvola_remote_database tarvola_http tarvola_ads tarvola_protocol_client
         tarvola_server_testing
    LABELS integration)
endif()
