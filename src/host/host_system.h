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

// Tcl's standard channels. On Windows, Tcl reads and writes a pipe through a
// thread of its own per channel and, at exit, only tells those threads to stop:
// under Wine a thread still ending as the process ends can crash the process
// after the script has finished. There, standard handles that are pipes get
// channels that read and write on the calling thread instead; elsewhere
// nothing changes. Call after Tcl_CreateInterp, before anything uses stdout.
void setUpStandardChannels();

// Whether windows can be shown: on Linux DISPLAY or WAYLAND_DISPLAY is set, or
// SDL_VIDEODRIVER names a driver (e.g. "offscreen" for scripts and benchmarks);
// Windows always has its desktop.
bool displayAvailable();

// For an export's start-up, until the export takes the signals over: Ctrl+C or
// SIGTERM ends the process at once with status 130 (nothing is written yet),
// and SDL must not turn them into a quit event nobody reads. Call before SDL starts.
void interruptEndsStartingExport();
