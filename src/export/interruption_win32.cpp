/*
 * Handles Ctrl+C, Ctrl+Break and the closing of the console through a control handler that lives
 * as long as the scope. Before arm() the handler ends the process itself; afterwards it only
 * counts, and interrupted() and pastGrace() read the counters.
 */
#include "export/interruption.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>

namespace {

constexpr int kInterruptedStatus = 130;

// The console's control handler runs on a thread of its own.
std::atomic<bool> armed{false};
std::atomic<int> interruptions{0};
std::atomic<int64_t> firstInterruption{0};
std::wstring lockToRemove;

int64_t monotonicSecond()
{
    return static_cast<int64_t>(GetTickCount64() / 1000);
}

BOOL WINAPI requestInterrupt(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
        if (!armed.load()) {
            if (!lockToRemove.empty())
                DeleteFileW(lockToRemove.c_str());
            std::fputs("WARNING: Export interrupted before the first frame: nothing was written\n", stderr);
            ExitProcess(kInterruptedStatus);
        }
        if (interruptions.fetch_add(1) == 0)
            firstInterruption.store(monotonicSecond());
        // TRUE marks the event as handled; the FALSE below passes it on to the next registered
        // handler.
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

// Empty because Windows keeps a list of handlers and removes this one by its address. unique_ptr
// still needs the type to be complete.
struct InterruptScope::Previous { };

InterruptScope::InterruptScope()
{
    armed = false;
    interruptions = 0;
    SetConsoleCtrlHandler(requestInterrupt, TRUE);
}

InterruptScope::~InterruptScope()
{
    SetConsoleCtrlHandler(requestInterrupt, FALSE);
}

void InterruptScope::removeOnEnd(const std::string& path)
{
    // The length -1 makes the count include the terminator: "a.lock" gives 7, hence a string of 6.
    // A failed conversion gives 0 and an empty name.
    const int size = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(size > 0 ? size - 1 : 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), size);
    lockToRemove = wide;
}

void InterruptScope::arm()
{
    armed = true;
}

bool InterruptScope::interrupted() const
{
    return interruptions.load() != 0;
}

bool InterruptScope::pastGrace(int seconds)
{
    const int seen = interruptions.load();
    return seen >= 2 || (seen == 1 && monotonicSecond() - firstInterruption.load() >= seconds);
}
