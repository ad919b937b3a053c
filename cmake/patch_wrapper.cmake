# Adjusts SWIG's generated Tcl runtime where the engine's conventions need more care.
#
# Written against the runtime of SWIG 4.1: another SWIG version may have moved or
# fixed what is patched, so it is refused here rather than patched blindly.
set(written_for "4.1")
if(NOT SWIG_VERSION MATCHES "^${written_for}(\\.|$)")
  message(FATAL_ERROR "patch_wrapper: written for SWIG ${written_for}.x, found ${SWIG_VERSION}; check the patch against this version's runtime")
endif()

file(READ ${WRAPPER} text)

# patch(<what> <stock text> <our text>): the stock text must be there exactly once.
macro(patch what stock ours)
  string(FIND "${text}" "${stock}" first)
  string(FIND "${text}" "${stock}" last REVERSE)
  if(first EQUAL -1 OR NOT first EQUAL last)
    message(FATAL_ERROR "patch_wrapper: expected SWIG's ${what} exactly once in ${WRAPPER}")
  endif()
  string(REPLACE "${stock}" "${ours}" text "${text}")
endmacro()

# An object's "configure" with an attribute left without a value is refused before
# any setter runs, instead of handing the setter a word past the end of the arguments.
patch("configure check"
  "      if (objc < 4) {"
  "      if (objc < 4 || (objc % 2) != 0) {")

# A handle is accepted only while the registry knows its object (src/host/handles.i):
# checked once its type tag matched, before the conversion disowns anything.
patch("handle conversion"
  "    tc = c ? SWIG_TypeCheck(c,ty) : 0;
    if (tc) {
"
  "    tc = c ? SWIG_TypeCheck(c,ty) : 0;
    if (tc) {
      int live = brask_CheckHandle(interp, cmd_name, *ptr, tc->type, flags);
      if (live != SWIG_OK) return live;
")

# An owning object command destroys its object only while it lives and belongs to no
# other object; destroying it removes it from the registry.
patch("object command deletion"
  "  if (si->destroy && SWIG_Disown(si->thisvalue)) {"
  "  if (si->destroy && SWIG_Disown(si->thisvalue) && brask_ReleaseOwned(si->thisvalue, *si->classptr->type)) {")

# "<Class> -this handle" with a refused handle says why.
patch("class command's wrapping"
  "  if (SWIG_Tcl_ConvertPtr(interp,newObj, (void **) &thisvalue, *(classptr->type), 0) != SWIG_OK) {
    Tcl_DecrRefCount(newObj);"
  "  int converted = SWIG_Tcl_ConvertPtr(interp,newObj, (void **) &thisvalue, *(classptr->type), 0);
  if (converted != SWIG_OK) {
    brask_RefusedWrap(interp, classptr->name, *(classptr->type), thisarg, converted);
    Tcl_DecrRefCount(newObj);")

file(WRITE ${WRAPPER} "${text}")
