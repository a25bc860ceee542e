# tarvola_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>]
#              [DEFINITIONS <definitions...>] [OPTIONS <compile options...>] [DEPENDS <targets...>] [LOOPS])
#
# One GoogleTest executable registered with ctest. Tests are listed when ctest runs
# (PRE_TEST discovery), so a build never executes test binaries. Without TARVOLA_BUILD_TESTS
# nothing is defined, so a test's own settings belong in this call (DEFINITIONS, OPTIONS, DEPENDS:
# the programs it starts).
function(tarvola_test name)
  if(NOT TARVOLA_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "LOOPS" "" "SOURCES;LIBS;LABELS;DEFINITIONS;OPTIONS;DEPENDS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(T_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${T_DEFINITIONS})
  endif()
  if(T_OPTIONS)
    target_compile_options(${name} PRIVATE ${T_OPTIONS})
  endif()
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  set(properties TIMEOUT 300)
  if(T_LABELS)
    list(APPEND properties LABELS "${T_LABELS}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ${properties}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  # LOOPS: the tests start real tarvola-db processes, on a loop per core as the service starts by
  # default; they run a second time with the service on one event loop
  # (server/testing/loop_arguments.h), named loops1.<test>.
  if(T_LOOPS)
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      TEST_PREFIX loops1.
      PROPERTIES ${properties} ENVIRONMENT TARVOLA_DB_LOOPS=1
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
endfunction()
