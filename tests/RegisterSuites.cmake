# Run at build time, after a test program is linked: lists its cases and writes the ctest file that
# registers one test per GoogleTest suite, each running its program once for all of the suite's cases.
# Starting a sanitized test program costs most of a second, far more than most cases take.
#
# Each test is named <program>:<suite>, as a suite's name may recur in the other program. Until ctest has
# timed a run, it starts the suites with the most cases first, so that no long one is left for the end.
# Input variables: PROGRAM, NAME (the program's), OUTPUT, TIMEOUT_BASE and TIMEOUT_PER_CASE (seconds),
# SKIP_CODE and ENVIRONMENT (a list of NAME=VALUE).

execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} could not list its tests (${result}):\n${errors}${listing}")
endif()

# A suite line is its name with a trailing dot; each case follows, indented. Both may carry a comment
# ("# GetParam() = …") that is no part of the name.
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE " *#.*$" "" line "${line}")
  if(line MATCHES "^([^ ].*)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    list(APPEND suites "${suite}")
    set(cases_${suite} 0)
  elseif(line MATCHES "^  [^ ]" AND DEFINED suite)
    math(EXPR cases_${suite} "${cases_${suite}} + 1")
  endif()
endforeach()
if(NOT suites)
  message(FATAL_ERROR "${PROGRAM} listed no tests:\n${listing}")
endif()

set(content "")
foreach(suite IN LISTS suites)
  math(EXPR timeout "${TIMEOUT_BASE} + ${TIMEOUT_PER_CASE} * (${cases_${suite}} - 1)")
  set(test "${NAME}:${suite}")
  string(APPEND content
    "add_test([=[${test}]=] [=[${PROGRAM}]=] [=[--gtest_filter=${suite}.*]=])\n"
    "set_tests_properties([=[${test}]=] PROPERTIES TIMEOUT ${timeout} SKIP_RETURN_CODE ${SKIP_CODE}"
    " COST ${cases_${suite}})\n")
  if(ENVIRONMENT)
    string(APPEND content "set_tests_properties([=[${test}]=] PROPERTIES ENVIRONMENT [=[${ENVIRONMENT}]=])\n")
  endif()
endforeach()
file(WRITE "${OUTPUT}" "${content}")
