/*
 * GetConsoleMode succeeds only on a console handle, so its result doubles as the terminal test;
 * colour depends on one bit of the mode it reads.
 */
#include "core/console.h"

#include <io.h>
#include <windows.h>

namespace console {

namespace {

HANDLE consoleHandle(std::FILE* stream)
{
    const intptr_t handle = _get_osfhandle(_fileno(stream));
    return handle == -1 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(handle);
}

} // namespace

bool isTerminal(std::FILE* stream)
{
    DWORD mode = 0;
    return GetConsoleMode(consoleHandle(stream), &mode) != 0;
}

bool enableColour(std::FILE* stream)
{
    const HANDLE handle = consoleHandle(stream);
    DWORD mode = 0;
    if (!GetConsoleMode(handle, &mode))
        return false;
    // The other mode bits are kept, and SetConsoleMode is called only when the colour bit is
    // missing.
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0
        || SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

} // namespace console
