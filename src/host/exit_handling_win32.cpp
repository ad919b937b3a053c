#include <windows.h>

#include "core/exit_hooks.h"
#include "host/exit_handling.h"

namespace {

// Ctrl+C, Ctrl+Break and the console window closing: the frame loop ends on
// its next frame. Asked twice, the default handler ends the process.
BOOL WINAPI onConsoleEvent(DWORD event)
{
    const int code = static_cast<int>(event) + 1;
    if (exit_hooks::quitRequested() == code)
        return FALSE;
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
        exit_hooks::requestQuit(code);
        if (event == CTRL_CLOSE_EVENT)
            Sleep(4000); // Windows ends the process when this returns: time for the shut-down
        return TRUE;
    }
    return FALSE;
}

} // namespace

void catchQuitSignals()
{
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}
