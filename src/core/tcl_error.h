// Reading a Tcl interpreter's error, for the engine's own interpreters.
#pragma once

#include <tcl.h>

#include <string>

// The error message with the script's stack trace ("-errorinfo"), as the
// interpreter left them after a command returned `code`.
std::string tclErrorInformation(Tcl_Interp* interp, int code);
