// Conventions shared by every command of the package.

%{
#include "host/script_values.h"
%}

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
