#include "export/interruption.h"

#include <windows.h>

#include <atomic>

namespace {

// The console's control handler runs on a thread of its own.
std::atomic<bool> interruptRequested{false};

BOOL WINAPI requestInterrupt(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
        interruptRequested.store(true);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

struct InterruptScope::Previous { };

InterruptScope::InterruptScope()
{
    interruptRequested.store(false);
    SetConsoleCtrlHandler(requestInterrupt, TRUE);
}

InterruptScope::~InterruptScope()
{
    SetConsoleCtrlHandler(requestInterrupt, FALSE);
}

bool InterruptScope::interrupted() const
{
    return interruptRequested.load();
}
