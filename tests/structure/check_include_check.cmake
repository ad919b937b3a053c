# Runs the include check (CHECK) on FILE, a module file with two includes that
# leave the module (lines 4 and 5) and two that do not: the check must fail,
# name exactly those two lines and write no STAMP.
cmake_minimum_required(VERSION 3.25)
file(REMOVE ${STAMP})
execute_process(COMMAND ${CMAKE_COMMAND} -DMODULE=render -DFILES=${FILE} -DSTAMP=${STAMP} -P ${CHECK}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
string(REGEX MATCHALL "escaping\\.cpp:[0-9]+:" named "${output}")
if(status EQUAL 0 OR EXISTS ${STAMP} OR NOT named STREQUAL "escaping.cpp:4:;escaping.cpp:5:")
  message(FATAL_ERROR "the include check passed or named the wrong lines (status ${status}, named ${named}):\n${output}")
endif()
