# Script run by the configure.tests_without_tools test.
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR} -G ${GENERATOR}
          -DSYNCML_BUILD_TESTS=ON -DSYNCML_BUILD_TOOLS=OFF -DSYNCML_BUILD_BENCH=OFF -DSYNCML_BUILD_FUZZ=OFF
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "a tests-only configuration failed (${rc}):\n${out}\n${err}")
endif()

# Every target the build defines, one per line of the build tool's help.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR} --target help
                RESULT_VARIABLE rc OUTPUT_VARIABLE targets ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot list the targets (${rc}): ${err}")
endif()
foreach(needed syncml_phone_sim phone_sim_test originator_test golden_test engine_test scenarios_test
               reliability_test server_agent_test recipient_auth_test)
  if(NOT targets MATCHES "(^|\n)${needed}[: ]")
    message(FATAL_ERROR "a tests-only build lacks ${needed}")
  endif()
endforeach()
foreach(unwanted syncml_host_core syncml-host)
  if(targets MATCHES "(^|\n)${unwanted}[: ]")
    message(FATAL_ERROR "a tests-only build defines the host tool's ${unwanted}")
  endif()
endforeach()

# The host tool's libraries are never looked for.
file(STRINGS ${WORK_DIR}/CMakeCache.txt cache)
foreach(entry IN LISTS cache)
  if(entry MATCHES "^(nlohmann_json|CLI11|HTTPLIB|httplib)[A-Za-z_]*:")
    message(FATAL_ERROR "a tests-only configuration looked for a host tool dependency: ${entry}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
