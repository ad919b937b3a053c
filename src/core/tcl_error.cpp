/*
 * Reads the stack trace from the interpreter's return options, falling back to its plain result
 * when there is none.
 */
#include "core/tcl_error.h"

std::string tclErrorInformation(Tcl_Interp* interp, int code)
{
    Tcl_Obj* options = Tcl_GetReturnOptions(interp, code);
    Tcl_IncrRefCount(options);
    Tcl_Obj* key = Tcl_NewStringObj("-errorinfo", -1);
    Tcl_IncrRefCount(key);
    Tcl_Obj* info = nullptr;
    Tcl_DictObjGet(nullptr, options, key, &info);
    // info belongs to the dictionary, so its text is copied before options is released.
    std::string text = info ? Tcl_GetString(info) : Tcl_GetStringResult(interp);
    Tcl_DecrRefCount(key);
    Tcl_DecrRefCount(options);
    return text;
}
