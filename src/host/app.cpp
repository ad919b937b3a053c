#include "host/app.h"

#include "host/log.h"

int appInit(Tcl_Interp* interp)
{
    // The standard library (package require, auto-loading) as any tclsh offers it;
    // the engine itself does not depend on it, so a missing library is only a warning.
    if (Tcl_Init(interp) != TCL_OK)
        globalLog->warning("Tcl library not found: %s", Tcl_GetStringResult(interp));

    if (Brask_Init(interp) != TCL_OK)
        globalLog->error("Couldn't init brask extensions");

    if (Tcl_EvalFile(interp, kMainScript) == TCL_ERROR)
        globalLog->error("Tcl: %s", tclErrorInformation(interp, TCL_ERROR).c_str());
    return TCL_OK;
}

std::string tclErrorInformation(Tcl_Interp* interp, int code)
{
    Tcl_Obj* options = Tcl_GetReturnOptions(interp, code);
    Tcl_IncrRefCount(options);
    Tcl_Obj* key = Tcl_NewStringObj("-errorinfo", -1);
    Tcl_IncrRefCount(key);
    Tcl_Obj* info = nullptr;
    Tcl_DictObjGet(nullptr, options, key, &info);
    std::string text = info ? Tcl_GetString(info) : Tcl_GetStringResult(interp);
    Tcl_DecrRefCount(key);
    Tcl_DecrRefCount(options);
    return text;
}
