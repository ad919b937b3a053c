#include "host/app.h"

#include "core/log.h"
#include "core/tcl_error.h"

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
