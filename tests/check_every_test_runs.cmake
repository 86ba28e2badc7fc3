# Fails when PROGRAM holds a test that the filter FILTER (the suites of every test file)
# leaves out: such a test would run in no CTest test.
execute_process(COMMAND ${PROGRAM} --gtest_list_tests "--gtest_filter=-${FILTER}"
  OUTPUT_VARIABLE listed RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${status})")
endif()
# Suites start in column 1, their tests are indented.
string(REGEX MATCHALL "\n  [^\n]+" left_out "\n${listed}")
if(left_out)
  message(FATAL_ERROR "tests in no CTest test (write them as TEST(Suite, Name) at the start of a line):\n${listed}")
endif()
message(STATUS "every test of ${PROGRAM} runs in a CTest test")
