// How the engine's process ends.
//
// Every way out through Tcl (the main script returning, `exit` in a script, a
// script error) first runs the exit hooks (core/exit_hooks.h), such as the sync
// editor's recovery file; a hook that failed turns status 0 into 1. Fatal errors
// run them through std::exit.
//
// In authoring mode SIGHUP (the terminal closed), SIGINT and SIGTERM do not end
// the process at once: the frame loop ends on its next frame and the usual
// shut-down runs, unsaved edits included. The same signal a second time ends
// the process at once, for a run that no longer draws frames.
#pragma once

#include <tcl.h>

void installExitHandling(bool authoring);

// The system's part: the quit signals (on Windows the console's Ctrl+C,
// Ctrl+Break and close events) recorded with exit_hooks::requestQuit.
void catchQuitSignals();
