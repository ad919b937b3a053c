// Conventions shared by every command of the package.

%{
#include "host/script_values.h"
%}

// An int argument is read as a 64-bit integer and then checked against int's
// range, on every system: SWIG's own reading goes through a C long, which is 32
// bits on Windows, where a number too large for an int would then be a TypeError
// instead of the OverflowError it is elsewhere.
%fragment("brask_AsVal_int", "header", fragment="<limits.h>") {
SWIGINTERN int brask_AsVal_int(Tcl_Obj *obj, int *val) {
  Tcl_WideInt v;
  if (Tcl_GetWideIntFromObj(0, obj, &v) != TCL_OK)
    return SWIG_TypeError;
  if (v < INT_MIN || v > INT_MAX)
    return SWIG_OverflowError;
  if (val)
    *val = static_cast<int>(v);
  return SWIG_OK;
}
}
%typemaps_asval(SWIG_TYPECHECK_INT32, brask_AsVal_int, "brask_AsVal_int", int);

%include <std_string.i>
%include <std_vector.i>

// A member command given "NULL" as its object fails instead of calling through null.
// The object is noted for the results it owns (handles.i).
%typemap(check) SWIGTYPE *self %{
  if (!$1) {
    SWIG_exception_fail(SWIG_ValueError, "invalid null reference in method '" "$symname" "', argument " "$argnum" " of type '" "$1_type" "'");
  }
  brask_NoteSelf(interp, $1, $1_descriptor);
%}

// The vector commands raise std::out_of_range: the script gets the handle of a copy
// of the exception and the error code {SWIG std::out_of_range}. The copy stays valid
// for the rest of the process.
%typemap(throws) std::out_of_range %{
  SWIG_Tcl_SetErrorObj(interp, "std::out_of_range",
      SWIG_NewInstanceObj(script_values::keep(std::out_of_range($1)), $descriptor(std::out_of_range *), BRASK_POINTER_KEPT));
  SWIG_fail;
%}
