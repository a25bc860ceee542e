# How the tree compiles fast, set once here for every target that any folder defines, so a new
# library, program or test gets the same treatment without a line of its own.
#
# Unity builds: the sources of a target are compiled in batches, each batch one translation unit,
# so the heavy headers (the standard library, nlohmann/json, GoogleTest) are parsed and their
# inline code optimised and instrumented once per batch instead of once per file. Sources must
# therefore not clash when they share a unit: helpers in an anonymous namespace carry names of
# their own, and a source that cannot share (per-file compile options) is compiled alone, which
# CMake does by itself.
option(TARVOLA_UNITY_BUILD "Compile each target's sources in batches (unity build)" ON)
set(TARVOLA_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity batch")
if(TARVOLA_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${TARVOLA_UNITY_BATCH_SIZE})
  # GCC checks a class defined in an included file for members of file-local types, because a
  # header's class seen from two units with two such types breaks the one-definition rule. In a
  # unity build every source is an included file, so each pImpl with a file-local helper type
  # would be reported though it is defined in one unit only.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-subobject-linkage)
  endif()
endif()

# A static library compiles without waiting for the libraries it uses to be archived: only a
# program's link needs them. Without this, Ninja builds the tree one layer of libraries at a time.
set(CMAKE_OPTIMIZE_DEPENDENCIES ON)

# The linker: lld (Debian's `lld`, in scripts/install-deps) links the large test programs with
# their debug information several times faster than the default one. Without it the default
# linker is used.
find_program(TARVOLA_LLD ld.lld)
option(TARVOLA_USE_LLD "Link with lld when it is installed" ON)
if(TARVOLA_USE_LLD AND TARVOLA_LLD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_link_options(-fuse-ld=lld)
endif()

# Optimisation of the sanitised build: -O1, the level the sanitizers' own documentation suggests.
# Instrumented code is several times larger than plain code, and GCC's -O2 passes over it take
# half of a sanitised unit's compile time, while the tests run about as fast at -O1. The release
# build keeps its -O3.
set(TARVOLA_SANITIZE_OPTIMIZE "-O1" CACHE STRING "Optimisation flag of sanitised builds (empty: the build type's own)")
if(TARVOLA_SANITIZE AND TARVOLA_SANITIZE_OPTIMIZE)
  foreach(config RELEASE RELWITHDEBINFO MINSIZEREL)
    string(REGEX REPLACE "(^| )-O[0-9s]( |$)" "\\1${TARVOLA_SANITIZE_OPTIMIZE}\\2" CMAKE_CXX_FLAGS_${config} "${CMAKE_CXX_FLAGS_${config}}")
  endforeach()
endif()

# Debug information: line tables only (-g1) instead of full (-g). The sanitizers' reports and a
# debugger's backtraces keep every function and file:line, inlined frames included; only the
# variables are gone. Generating full debug information of optimised code is about a quarter of
# a sanitised unit's compile time, so the sanitised test build (scripts/test) has it on.
option(TARVOLA_DEBUG_LINES_ONLY "Debug information of line tables only (-g1)" ${TARVOLA_SANITIZE})
if(TARVOLA_DEBUG_LINES_ONLY)
  foreach(config DEBUG RELWITHDEBINFO)
    string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_CXX_FLAGS_${config} "${CMAKE_CXX_FLAGS_${config}}")
  endforeach()
endif()
