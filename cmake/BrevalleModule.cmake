# brevalle_module(<name> [DEPS <targets...>] [TEST_DEPS <targets...>] [EXCLUDE <files...>]
#                 [DEFS <definitions...>] [INCLUDES <system include dirs...>])
#
# One static library per source folder: every *.cpp of the folder except *_test.cpp
# and *_test_controls.cpp goes into brevalle_<name>; every *_test.cpp goes into one
# GoogleTest binary brevalle_<name>_tests registered with gtest_discover_tests. The
# *_test_controls.cpp files go into brevalle_<name>_test_controls, which only test
# binaries link, so the program does not ship them. Sources are globbed so that adding
# a file needs no CMake edit.

# Test binaries cost most of the build. GoogleTest, GoogleMock and common standard headers are
# precompiled once for all of them (one header compiled by a stub executable, so with the test
# binaries' own flags), and each binary's test files are compiled in batches (unity build), so
# that the headers a batch shares are parsed once. Test files therefore give their file-local
# helpers names of their own.
set(BREVALLE_TEST_UNITY_BATCH 8 CACHE STRING "Test files per unity batch (0: one object per file)")
option(BREVALLE_TEST_PCH "Precompile the common test header" ON)
# Where the fuzz targets are built, test code is compiled without their coverage
# instrumentation, which only the libraries need: it would slow the build and the tests alone.
function(brevalle_test_without_coverage target)
  if(BREVALLE_FUZZ)
    target_compile_options(${target} PRIVATE -fno-sanitize=fuzzer-no-link
                           -Wno-unused-command-line-argument)
  endif()
endfunction()

function(brevalle_test_build target)
  brevalle_test_without_coverage(${target})
  if(BREVALLE_TEST_PCH)
    if(NOT TARGET brevalle_test_pch)
      set(stub ${PROJECT_BINARY_DIR}/test_pch_stub.cpp)
      file(WRITE ${stub} "int main() { return 0; }\n")
      add_executable(brevalle_test_pch ${stub})
      target_link_libraries(brevalle_test_pch PRIVATE brevalle_testsupport GTest::gmock)
      target_precompile_headers(brevalle_test_pch PRIVATE
                                ${PROJECT_SOURCE_DIR}/tests/support/test_precompiled.h)
      brevalle_test_without_coverage(brevalle_test_pch)
    endif()
    target_precompile_headers(${target} REUSE_FROM brevalle_test_pch)
  endif()
  # Each test runs in a process of its own: linked without position independence, a test
  # binary starts without the dynamic loader relocating every global (most of an ASan
  # binary's start-up). TSan wants position-independent executables.
  if(NOT BREVALLE_SANITIZE MATCHES "thread")
    target_link_options(${target} PRIVATE -no-pie)
  endif()
  if(BREVALLE_TEST_UNITY_BATCH GREATER 0)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                          UNITY_BUILD_BATCH_SIZE ${BREVALLE_TEST_UNITY_BATCH})
  endif()
endfunction()

# How ctest runs a test binary. "test": one process per test (gtest_discover_tests), so that each
# test starts clean and ctest lists every test. "binary": BREVALLE_TEST_SHARDS processes per
# binary, each running one shard of its tests (GoogleTest's sharding), which saves the start-up
# of a process per test where start-up is dear (the ASan tree); --gtest_brief=1 keeps the log
# to the failures, which name their tests.
set(BREVALLE_TEST_PROCESS "test" CACHE STRING "How ctest runs test binaries: test | binary")
set(BREVALLE_TEST_SHARDS 4 CACHE STRING
    "Processes per test binary when BREVALLE_TEST_PROCESS is binary")
# brevalle_register_tests(<bin> [COST <n>]): a COST puts the binary's shards at the head of
# ctest's queue, so that long ones start first rather than last on a fresh tree (ctest learns
# the costs only from an earlier run).
function(brevalle_register_tests bin)
  cmake_parse_arguments(R "" "COST" "" ${ARGN})
  if(NOT R_COST)
    set(R_COST 0)
  endif()
  if(BREVALLE_TEST_PROCESS STREQUAL "binary")
    math(EXPR last "${BREVALLE_TEST_SHARDS} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${bin}/${shard} COMMAND ${bin} --gtest_brief=1)
      set(environment TZ=Asia/Shanghai LC_ALL=C GTEST_TOTAL_SHARDS=${BREVALLE_TEST_SHARDS}
                      GTEST_SHARD_INDEX=${shard})
      set_tests_properties(${bin}/${shard} PROPERTIES TIMEOUT 1800 COST ${R_COST}
                           ENVIRONMENT "${environment}")
    endforeach()
  else()
    gtest_discover_tests(${bin}
      PROPERTIES ENVIRONMENT "TZ=Asia/Shanghai;LC_ALL=C"
      DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

function(brevalle_module name)
  cmake_parse_arguments(M "" "" "DEPS;TEST_DEPS;EXCLUDE;DEFS;INCLUDES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(tests)
    list(REMOVE_ITEM sources ${tests})
  endif()
  file(GLOB controls CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test_controls.cpp)
  if(controls)
    list(REMOVE_ITEM sources ${controls})
  endif()
  foreach(ex IN LISTS M_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
  endforeach()

  set(lib brevalle_${name})
  if(sources)
    add_library(${lib} STATIC ${sources})
    target_include_directories(${lib} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${lib} PUBLIC ${M_DEPS})
    target_compile_definitions(${lib} PUBLIC ${M_DEFS})
    target_include_directories(${lib} SYSTEM PUBLIC ${M_INCLUDES})
  else()
    add_library(${lib} INTERFACE)
    target_include_directories(${lib} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${lib} INTERFACE ${M_DEPS})
    target_compile_definitions(${lib} INTERFACE ${M_DEFS})
    target_include_directories(${lib} SYSTEM INTERFACE ${M_INCLUDES})
  endif()

  if(controls)
    add_library(${lib}_test_controls STATIC ${controls})
    target_link_libraries(${lib}_test_controls PUBLIC ${lib})
  endif()

  if(tests)
    set(bin ${lib}_tests)
    add_executable(${bin} ${tests})
    target_link_libraries(${bin} PRIVATE ${lib} ${M_TEST_DEPS} brevalle_testsupport
                          GTest::gmock GTest::gtest_main)
    if(controls)
      target_link_libraries(${bin} PRIVATE ${lib}_test_controls)
    endif()
    brevalle_test_build(${bin})
    brevalle_register_tests(${bin})
  endif()
endfunction()
