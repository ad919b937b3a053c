# Adjusts SWIG's generated Tcl runtime where the engine's conventions need more care:
# an object's "configure" with an attribute left without a value is refused before
# any setter runs, instead of handing the setter a word past the end of the arguments.
file(READ ${WRAPPER} text)
set(stock "      if (objc < 4) {")
set(ours  "      if (objc < 4 || (objc % 2) != 0) {")
string(FIND "${text}" "${stock}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "patch_wrapper: SWIG's configure check was not found in ${WRAPPER}")
endif()
string(REPLACE "${stock}" "${ours}" text "${text}")
file(WRITE ${WRAPPER} "${text}")
