/*
 * Start-up on POSIX systems is mostly pass-through: arguments and channels are taken as they come,
 * a display is judged from the environment, and an export's early signals end the process from a
 * handler.
 */
#include "host/host_system.h"

#include <SDL.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace {

extern "C" void endStartingExport(int)
{
    static const char message[] = "WARNING: Export interrupted before the first frame: nothing was written\n";
    // A signal handler may call only async-signal-safe functions, hence write and _exit in place
    // of stdio and exit.
    [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, message, sizeof message - 1);
    _exit(130);
}

bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

} // namespace

std::vector<std::string> commandLineArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

void setUpStandardChannels()
{
    // Tcl's own channels use no threads here.
}

void locateScriptLibrary(Tcl_Interp*) { }

bool displayAvailable()
{
    return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY") || isSet("SDL_VIDEODRIVER");
}

void interruptEndsStartingExport()
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    struct sigaction action { };
    action.sa_handler = endStartingExport;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}
