# Adjusts SWIG's generated Tcl runtime where the engine's conventions need more care:
# an object's "configure" with an attribute left without a value is refused before
# any setter runs, instead of handing the setter a word past the end of the arguments.
#
# Written against the runtime of SWIG 4.1: another SWIG version may have moved or
# fixed the check, so it is refused here rather than patched blindly.
set(written_for "4.1")
if(NOT SWIG_VERSION MATCHES "^${written_for}(\\.|$)")
  message(FATAL_ERROR "patch_wrapper: written for SWIG ${written_for}.x, found ${SWIG_VERSION}; check the patch against this version's runtime")
endif()

file(READ ${WRAPPER} text)
set(stock "      if (objc < 4) {")
set(ours  "      if (objc < 4 || (objc % 2) != 0) {")
string(REGEX MATCHALL "[^\n]*if \\(objc < 4\\) {" found "${text}")
list(LENGTH found matches)
if(NOT matches EQUAL 1)
  message(FATAL_ERROR "patch_wrapper: expected SWIG's configure check exactly once in ${WRAPPER}, found it ${matches} times")
endif()
string(REPLACE "${stock}" "${ours}" text "${text}")
file(WRITE ${WRAPPER} "${text}")
