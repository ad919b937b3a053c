// What the host does differently on each system at start-up.
#pragma once

#include <tcl.h>

#include <string>
#include <vector>

// The command line as UTF-8 (Windows hands it over as UTF-16), and the console
// set up for UTF-8 text.
std::vector<std::string> commandLineArguments(int argc, char** argv);

// Points the interpreter at the Tcl library scripts shipped beside the
// executable (lib/tcl8.6) where the system has no Tcl of its own; Linux uses
// the system's.
void locateScriptLibrary(Tcl_Interp* interp);
