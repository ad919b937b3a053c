// The application step of Tcl's main loop: register the engine, run the main script.
#pragma once

#include <tcl.h>

#include <string>

extern "C" int Brask_Init(Tcl_Interp* interp);

// Path of the script evaluated at start-up, relative to the working directory.
inline constexpr const char* kMainScript = "data/scripts/main.tcl";

int appInit(Tcl_Interp* interp);

// Installs the launch dialog as the launch-settings provider where one can be shown.
void installLaunchProvider();
