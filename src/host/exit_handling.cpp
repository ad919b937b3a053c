#include "host/exit_handling.h"

#include <signal.h>

#include <cstdint>

#include "core/exit_hooks.h"

namespace {

void onQuitSignal(int signal)
{
    if (exit_hooks::quitRequested() == signal) {
        // Asked twice: nobody is drawing frames. The default action, now.
        struct sigaction fallback { };
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(signal, &fallback, nullptr);
        raise(signal);
        return;
    }
    exit_hooks::requestQuit(signal);
}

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
    if (!authoring)
        return;
    struct sigaction action { };
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGHUP, SIGINT, SIGTERM})
        sigaction(signal, &action, nullptr);
}
