# The accounts subsystem's tests: the pure rules, and the flows on a fake host with the in-memory
# database and a manual clock.
tarvola_test(account_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/account_rules_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/account_login_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/account_profile_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/account_presence_test.cc
  LIBS tarvola_account tarvola_database tarvola_test_access_rules)

# The accounts inside whole headless Apps.
# (app.cmake, which defines tarvola_test_world, is read after this file: linked by name.)
tarvola_test(account_app_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/account_app_test.cc
  LIBS tarvola_test_world)

# The accounts' main paths against a real tarvola-db (its built-in access rules), over real sockets.
if(TARGET tarvola-db)
  tarvola_test(account_service_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/account_service_test.cc
    LIBS tarvola_app tarvola_remote_database tarvola_http tarvola_ads
         tarvola_server_testing
    LABELS integration)
endif()
