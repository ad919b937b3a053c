#include "host/exit_handling.h"

#include <cstdint>

#include "core/exit_hooks.h"

namespace {

void exitProcess(ClientData data)
{
    int status = static_cast<int>(reinterpret_cast<intptr_t>(data));
    if (!exit_hooks::runAll() && status == 0)
        status = 1;
    if (exit_hooks::anyFailed() && status == 0)
        status = 1;
    // Tcl's own way out from here on: it flushes its channels and calls exit.
    Tcl_SetExitProc(nullptr);
    Tcl_Exit(status);
}

} // namespace

void installExitHandling(bool authoring)
{
    Tcl_SetExitProc(exitProcess);
    if (authoring)
        catchQuitSignals();
}
