#include "host/app.h"

#include "core/log.h"
#include "core/tcl_error.h"

namespace {

// The message of an error the engine reported to the script (error code
// {BRASK ERROR message}), or empty for any other error.
std::string engineErrorMessage(Tcl_Interp* interp, int code)
{
    Tcl_Obj* options = Tcl_GetReturnOptions(interp, code);
    Tcl_IncrRefCount(options);
    Tcl_Obj* key = Tcl_NewStringObj("-errorcode", -1);
    Tcl_IncrRefCount(key);
    Tcl_Obj* errorCode = nullptr;
    Tcl_DictObjGet(nullptr, options, key, &errorCode);
    std::string message;
    Tcl_Obj** words = nullptr;
    int count = 0;
    if (errorCode && Tcl_ListObjGetElements(nullptr, errorCode, &count, &words) == TCL_OK && count >= 3 &&
        std::string(Tcl_GetString(words[0])) == "BRASK" && std::string(Tcl_GetString(words[1])) == "ERROR")
        message = Tcl_GetString(words[2]);
    Tcl_DecrRefCount(key);
    Tcl_DecrRefCount(options);
    return message;
}

} // namespace

int appInit(Tcl_Interp* interp)
{
    // The standard library (package require, auto-loading) as any tclsh offers it;
    // the engine itself does not depend on it, so a missing library is only a warning.
    if (Tcl_Init(interp) != TCL_OK)
        globalLog->warning("Tcl library not found: %s", Tcl_GetStringResult(interp));

    if (Brask_Init(interp) != TCL_OK)
        globalLog->error("Couldn't init brask extensions");

    if (Tcl_EvalFile(interp, kMainScript) == TCL_ERROR) {
        // An error the engine reported is said as the engine says its own errors.
        const std::string message = engineErrorMessage(interp, TCL_ERROR);
        if (!message.empty())
            globalLog->error("%s", message.c_str());
        globalLog->error("Tcl: %s", tclErrorInformation(interp, TCL_ERROR).c_str());
    }
    return TCL_OK;
}
