# Each target's sources (here and in the fuzz project) compile in batches of
# sixteen: the JSON, test and formatting headers are then read and instantiated
# once a batch instead of once a file, which cuts the cold build to about a
# third; sixteen a batch instead of eight takes another sixth off the
# sanitizer build's CPU time (two fifths off the server's tests) for about
# 1.6 GB a compiler at most. Files of a batch share one translation unit, so
# file-local names must differ between files (test files keep their helpers in
# a namespace named after the file, and name GoogleTest's as ::testing).
option(TARVEK_UNITY "Compile each target's sources in batches" ON)
set(TARVEK_UNITY_BATCH_SIZE 16 CACHE STRING "Source files per batch of a unity build")
if(TARVEK_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${TARVEK_UNITY_BATCH_SIZE})
endif()

# tarvek_library(NAME SOURCES... [DEPS lib...])
# A static library rooted at src/ for includes, with the project's warnings.
function(tarvek_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_compile_options(${name} PRIVATE ${TARVEK_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# tarvek_tests(NAME SOURCES... DEPS lib... [TIMEOUT seconds] [LABEL label])
# One GoogleTest executable per library; each test is registered with CTest,
# with a time-out of 600 s unless TIMEOUT gives another, and with LABEL's label
# when given.
function(tarvek_tests name)
  if(NOT TARVEK_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "TIMEOUT;LABEL" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${TARVEK_WARNINGS})
  if(TARVEK_SANITIZE)
    # The code under test keeps the build's optimisation; the tests' own code
    # (literal JSON trees, expectations, fixtures) is instrumented alike but not
    # optimised, which takes a third off the slowest units of the build.
    target_compile_options(${name} PRIVATE -Og)
  endif()
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")  # shared test helpers
  target_compile_definitions(${name} PRIVATE
    TARVEK_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
    TARVEK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    # verilator's run-time objects, compiled once for the designs the tests build
    TARVEK_VERILATOR_RUNTIME_DIR="${PROJECT_BINARY_DIR}/verilator-runtime")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  set(properties TIMEOUT ${ARG_TIMEOUT})
  if(ARG_LABEL)
    list(APPEND properties LABELS ${ARG_LABEL})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()

# tarvek_glob_library(NAME [DEPS lib...])
# The library made of every .cpp beside its CMakeLists (subfolders listed in
# SUBDIRS too), its test executable made of tests/*_test.cpp, and the pool
# tests' executable.
function(tarvek_glob_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;SUBDIRS;TEST_DEPS" ${ARGN})
  set(patterns "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  foreach(dir ${ARG_SUBDIRS})
    list(APPEND patterns "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp")
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  tarvek_library(${name} SOURCES ${sources} DEPS ${ARG_DEPS})
  file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp")
  # The tests of work shared out on the pool (tests/*_pool_test.cpp) form their
  # own small executable, which the ThreadSanitizer run builds alone and runs
  # by their label.
  file(GLOB pool_tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*_pool_test.cpp")
  if(pool_tests)
    list(REMOVE_ITEM tests ${pool_tests})
    tarvek_tests(${name}_pool_tests SOURCES ${pool_tests} DEPS ${name} ${ARG_TEST_DEPS} LABEL pool)
  endif()
  if(tests)
    tarvek_tests(${name}_tests SOURCES ${tests} DEPS ${name} ${ARG_TEST_DEPS})
  endif()
endfunction()
