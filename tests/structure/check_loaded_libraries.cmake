# Fails when PROGRAM would load a library matching REFUSED (a regular expression)
# at run time, as ldd lists them (with everything they load in turn). CONTROL, a
# program that does load such a library, shows that the listing is read right.
# Inputs: PROGRAM, REFUSED, CONTROL.
cmake_minimum_required(VERSION 3.25)
function(loaded program out)
  execute_process(COMMAND ldd ${program} OUTPUT_VARIABLE listing RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT listing MATCHES "libc\\.so")
    message(FATAL_ERROR "ldd ${program} failed (${status}): ${listing}")
  endif()
  string(REGEX MATCHALL "[^ \t\n]+\\.so[^ \t\n]*" names "${listing}")
  set(${out} ${names} PARENT_SCOPE)
endfunction()

loaded(${CONTROL} control)
list(FILTER control INCLUDE REGEX "${REFUSED}")
if(NOT control)
  message(FATAL_ERROR "${CONTROL} loads nothing matching ${REFUSED}: the check reads ldd's listing wrong")
endif()

loaded(${PROGRAM} libraries)
list(FILTER libraries INCLUDE REGEX "${REFUSED}")
if(libraries)
  list(REMOVE_DUPLICATES libraries)
  message(FATAL_ERROR "${PROGRAM} loads ${libraries}; it needs neither a window nor sound")
endif()
