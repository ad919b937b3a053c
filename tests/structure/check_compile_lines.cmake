# Fails when a compile line of the build names the checkout's or the build tree's
# path in a definition: such a line differs in every checkout, so the compiler
# cache never serves another checkout's objects (include paths are fine: ccache's
# base_dir makes them relative). Paths belong in generated sources instead
# (tests/support/support.cmake).
# Inputs: COMMANDS (compile_commands.json), SOURCE_DIR, BINARY_DIR.
cmake_minimum_required(VERSION 3.25)
file(STRINGS ${COMMANDS} lines REGEX "\"command\"")
set(problems "")
set(count 0)
foreach(line IN LISTS lines)
  math(EXPR count "${count} + 1")
  string(REGEX MATCHALL "-D[^ ]+" definitions "${line}")
  foreach(definition IN LISTS definitions)
    foreach(dir ${SOURCE_DIR} ${BINARY_DIR})
      string(FIND "${definition}" "${dir}" at)
      if(NOT at EQUAL -1)
        string(REGEX MATCH "-c ([^ \"]+)" file "${line}")
        list(APPEND problems "${definition} (compiling ${CMAKE_MATCH_1})")
      endif()
    endforeach()
  endforeach()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${COMMANDS} holds no compile line")
endif()
if(problems)
  list(REMOVE_DUPLICATES problems)
  string(REPLACE ";" "\n  " problems "${problems}")
  message(FATAL_ERROR "compile lines name the checkout's path:\n  ${problems}")
endif()
message(STATUS "${count} compile lines, none names the checkout's path in a definition")
