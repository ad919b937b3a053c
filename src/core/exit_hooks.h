// Work that must be done however the process ends, such as writing unsaved
// edits to a recovery file: whether the script returns or calls `exit`, fails,
// hits a fatal error, or the process is asked to stop by a signal.
//
// Whoever holds such work adds a hook and removes it once the work is done or
// moot. The host runs the hooks before it ends the process (and std::exit runs
// them too, for fatal errors); a hook that fails makes the process end with a
// failure status instead of 0.
#pragma once

#include <functional>

namespace exit_hooks {

// Does its work; false when it failed (having said why on the log).
using Hook = std::function<bool()>;

// Registers `hook`; the answer removes it again.
int add(Hook hook);
void remove(int id);
// Runs every hook once, the newest first, and forgets them; false when one failed.
bool runAll();
// True once a hook has failed, or noteFailure was called: the run must not end
// with status 0.
bool anyFailed();
// For work of the same kind done outside a hook (a destructor writing the
// recovery file) that failed.
void noteFailure();

// A request to end the run, recorded by the host's handler of SIGHUP, SIGINT
// and SIGTERM in authoring mode (async-signal-safe); the frame loop ends on the
// next frame, so the usual shut-down runs.
void requestQuit(int signal);
// The signal that asked to quit, or 0.
int quitRequested();

} // namespace exit_hooks
