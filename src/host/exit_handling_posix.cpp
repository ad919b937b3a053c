#include <signal.h>

#include "core/exit_hooks.h"
#include "host/exit_handling.h"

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

} // namespace

void catchQuitSignals()
{
    // Installed before SDL starts, which then leaves SIGINT and SIGTERM to us.
    struct sigaction action { };
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGHUP, SIGINT, SIGTERM})
        sigaction(signal, &action, nullptr);
}
