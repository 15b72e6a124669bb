# Compiler settings shared by every target, and the helpers that build a
# library or a test executable from the sources found in a folder.

set(KIV_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # g++ 12 at -O3 reports std::string's own inlined copies as overlapping
  # (a known false positive of -Wrestrict); it says nothing about our code.
  list(APPEND KIV_WARNINGS -Wno-restrict)
endif()
if(KIV_WERROR)
  list(APPEND KIV_WARNINGS -Werror)
endif()

if(KIV_SANITIZE)
  # Unoptimised: at -O1 the instrumented code compiled three to four times
  # slower (the fresh machine's test run is mostly compiling), and GCC 12
  # then warns of libstdc++'s own regex code.
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(WIN32)
  # One file, no DLL beside it: the C and C++ runtimes and winpthread go in statically.
  add_link_options(-static -static-libgcc -static-libstdc++)
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
  # Every function and object in a section of its own, and the sections
  # nothing refers to left out: the launcher is what every new user downloads
  # first. The cross-built libraries are compiled the same way
  # (scripts/upstream-source.sh).
  add_compile_options(-ffunction-sections -fdata-sections)
  add_link_options(-Wl,--gc-sections)
  # For the same reason the release builds (the shipped program, and the
  # benchmarks' build that times it) are optimised for size: -O3's inlining
  # and unrolling made the launcher a quarter larger, in code that mostly
  # waits for the network and the disk. With debugging information, which
  # the shipped launcher leaves in its symbols file (src/app), so that an
  # exception report's addresses resolve to functions and lines.
  set(CMAKE_C_FLAGS_RELEASE "-Os -g -DNDEBUG")
  set(CMAKE_CXX_FLAGS_RELEASE "-Os -g -DNDEBUG")
endif()

# kiv_library(<name> <folder> [DEPS ...])
# Builds the static library <name> from <folder>/*.cpp plus the sources of the
# current operating system in <folder>/windows or <folder>/posix. DEPS are the
# libraries of the layers the folder may include (docs: the design's table;
# scripts/check-layers.py holds the build to it).
function(kiv_library name folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.c ${folder}/${KIV_OS}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_compile_options(${name} PRIVATE ${KIV_WARNINGS})
    set(scope PUBLIC)
  else()
    # A layer whose folder holds no sources yet.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    set(scope INTERFACE)
  endif()
  if(ARG_DEPS)
    target_link_libraries(${name} ${scope} ${ARG_DEPS})
  endif()
  if(TARGET kiv_layers)
    add_dependencies(${name} kiv_layers)  # a wrong include fails before anything compiles
  endif()
endfunction()

# kiv_batched(<target>)
# With KIV_UNITY (scripts/build.sh: the sanitizer and Windows test builds), the
# target's files are compiled in batches of eight: each batch parses
# GoogleTest, the standard library and windows.h once instead of eight times,
# about half the time of a build from nothing. Only for the tests and the
# layers below the toolkit (platform, net). A library above keeps a file per
# archive member: the tools link some of them without a GUI backend, which
# works only while the files that call the backend stay out of their link,
# and a batch would bring them in with a neighbour. The shipped builds are
# never batched, and the native build compiles every file on its own, so one
# that does not include what it uses still fails there.
function(kiv_batched target)
  if(KIV_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # In a batch a source file is an included one, and g++ then takes a
      # class holding a type of the file's anonymous namespace (an Impl with
      # its own handle types) for a header's, defined differently by every
      # includer. Each file is in exactly one batch: nothing to warn of.
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

# kiv_test(<name> SOURCES ... DEPS ... [SHARDS n])
# One test executable per folder: one process per executable keeps Wine's
# start-up cost to one per folder. Runs through the cross-compiling emulator.
# SHARDS n splits a long executable into n tests of one n-th of its cases each
# (GoogleTest's sharding), which `ctest -j` runs side by side. Their cases
# share only what is made to be shared (the test servers, which keep no state
# between requests; folders and names of their own). Tests that are not
# shards hold one lock: those that set up the machine as a whole (registry,
# shortcuts, the user's folders) never run beside each other.
function(kiv_test name)
  cmake_parse_arguments(ARG "" "SHARDS" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${KIV_WARNINGS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} kiv_test_support)
  kiv_batched(${name})
  set(environment "KIV_SOURCE_DIR=${CMAKE_SOURCE_DIR};KIV_BINARY_DIR=${CMAKE_BINARY_DIR}")
  if(ARG_SHARDS)
    math(EXPR last "${ARG_SHARDS} - 1")
    foreach(index RANGE ${last})
      math(EXPR number "${index} + 1")
      set(test ${name}_${number}of${ARG_SHARDS})
      add_test(NAME ${test} COMMAND ${name} --gtest_color=no)
      set_tests_properties(${test} PROPERTIES TIMEOUT 900
        ENVIRONMENT "${environment};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index}")
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
    set_tests_properties(${name} PROPERTIES TIMEOUT 900 ENVIRONMENT "${environment}" RESOURCE_LOCK kiv_machine)
  endif()
endfunction()
