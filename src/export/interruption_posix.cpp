#include "export/interruption.h"

#include <csignal>

namespace {

// A signal handler can only reach a flag of static storage.
volatile std::sig_atomic_t interruptRequested = 0;

extern "C" void requestInterrupt(int)
{
    interruptRequested = 1;
}

} // namespace

struct InterruptScope::Previous {
    struct sigaction interrupt { };
    struct sigaction terminate { };
    struct sigaction pipe { };
};

InterruptScope::InterruptScope()
    : previous(std::make_unique<Previous>())
{
    interruptRequested = 0;
    struct sigaction action { };
    action.sa_handler = requestInterrupt;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previous->interrupt);
    sigaction(SIGTERM, &action, &previous->terminate);
    struct sigaction ignore { };
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previous->pipe);
}

InterruptScope::~InterruptScope()
{
    sigaction(SIGINT, &previous->interrupt, nullptr);
    sigaction(SIGTERM, &previous->terminate, nullptr);
    sigaction(SIGPIPE, &previous->pipe, nullptr);
}

bool InterruptScope::interrupted() const
{
    return interruptRequested != 0;
}
