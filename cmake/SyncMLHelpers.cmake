# Small helpers that keep every CMakeLists.txt of the project a list of names.
include(GNUInstallDirs)

function(syncml_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# Adds the CMakeLists.txt of every direct sub-folder of the current folder, so
# that each subsystem keeps its tests, benchmarks and fuzzers in a folder of its own.
function(syncml_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# syncml_add_test(name source...): one GoogleTest program; each test case becomes a CTest test.
function(syncml_add_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE syncml_internal syncml_test_support GTest::gmock GTest::gtest_main)
  syncml_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "SYNCML_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp")
endfunction()

# syncml_add_bench(name source...): one Google Benchmark program.
function(syncml_add_bench name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE syncml_internal benchmark::benchmark benchmark::benchmark_main)
  syncml_warnings(${name})
  set_property(GLOBAL APPEND PROPERTY SYNCML_BENCHMARKS ${name})
endfunction()

# syncml_add_fuzzer(name source [SEEDS dir] [DICT file]): a fuzz target built with
# libFuzzer when SYNCML_LIBFUZZER is on, else with a main that replays the seeds.
# Either way it runs as a test, so CI always compiles and exercises it.
function(syncml_add_fuzzer name source)
  cmake_parse_arguments(F "" "SEEDS;DICT" "" ${ARGN})
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE syncml_internal)
  syncml_warnings(${name})
  if(SYNCML_LIBFUZZER)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
  endif()
  set_property(GLOBAL APPEND PROPERTY SYNCML_FUZZERS ${name})
  if(NOT SYNCML_BUILD_TESTS)
    return()
  endif()
  set(seeds ${F_SEEDS})
  if(SYNCML_LIBFUZZER)
    set(corpus ${CMAKE_CURRENT_BINARY_DIR}/corpus/${name})
    set(args -max_total_time=${SYNCML_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=2048 -print_final_stats=1)
    if(F_DICT)
      list(APPEND args -dict=${F_DICT})
    endif()
    add_test(NAME fuzz.${name}
      COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
              sh -c "mkdir -p '${corpus}' && exec \"$0\" \"$@\"" $<TARGET_FILE:${name}> ${args} ${corpus} ${seeds})
  else()
    add_test(NAME fuzz.${name} COMMAND ${name} ${seeds})
  endif()
endfunction()
