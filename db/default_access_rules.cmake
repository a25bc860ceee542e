# The built-in access rules: default_access_rules.json compiled in, so the documented file is the
# only copy. Shared by tarvola-db (its rules without --rules), the client's in-memory fallback
# database, tarvola-admin and the tests.
file(READ ${CMAKE_CURRENT_LIST_DIR}/default_access_rules.json TARVOLA_DEFAULT_ACCESS_RULES_TEXT)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/default_access_rules.json)
configure_file(${CMAKE_CURRENT_LIST_DIR}/default_access_rules.cc.in ${CMAKE_CURRENT_BINARY_DIR}/default_access_rules.cc @ONLY)
add_library(tarvola_default_access_rules ${CMAKE_CURRENT_BINARY_DIR}/default_access_rules.cc)
