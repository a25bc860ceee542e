# The social subsystem inside whole headless Apps (TestWorld): the inbox, friends and chat, each
# client driven through its buttons on one manual clock; its screenshots; and the invitation path
# once against a real tarvola-db.
# (rooms.cmake, which defines tarvola_rooms_world, is read before this file.)
tarvola_test(social_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/social_inbox_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/social_friends_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/social_chat_test.cc
  LIBS tarvola_rooms_world)

tarvola_test(social_screenshot_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/social_screenshot_test.cc
  LIBS tarvola_rooms_world tarvola_display_sdl tarvola_sdl_leak_suppressions)
target_compile_definitions(social_screenshot_test PRIVATE
  TARVOLA_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")

# The friendship and the invitation against a real tarvola-db (its built-in rules), over real sockets.
if(TARGET tarvola-db)
  tarvola_test(social_service_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/social_service_test.cc
    LIBS tarvola_app tarvola_remote_database tarvola_http tarvola_ads
         tarvola_server_testing
    LABELS integration)
endif()
