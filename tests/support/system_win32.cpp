/*
 * Implements the same test helpers with the Windows API and C runtime. Each function releases the
 * handles it opens before returning, and failures come back as false, nullptr, -1 or an empty
 * vector where the interface allows it.
 */
#include "support/system.h"

#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <cstdlib>

#include "fsys/utf16.h"

void setEnvironment(const char* name, const char* value)
{
    // An empty value removes the variable, so nullptr and "" have the same effect here.
    _putenv_s(name, value ? value : "");
}

void setPath(const std::string& path)
{
    _putenv_s("PATH", path.c_str());
}

const char* pathSeparator()
{
    return ";";
}

void closeDescriptor(int fd)
{
    _close(fd);
}

bool sendInterrupt()
{
    // Group 0 addresses every process attached to this console, not this one alone.
    if (GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0))
        return true;
    // A console that takes no events (Wine's for a program started without a
    // terminal, as under ctest): the process moves to a console of its own.
    // Its standard handles stay where they are.
    FreeConsole();
    return AllocConsole() && GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
}

void* mapPages(size_t size)
{
    return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void unmapPages(void* pages, size_t)
{
    // MEM_RELEASE requires a size of 0 and the exact address VirtualAlloc returned; it frees the
    // whole reservation, which is why the size parameter is unused.
    VirtualFree(pages, 0, MEM_RELEASE);
}

int runShellCommand(const std::string& command)
{
    // The C runtime's system() answers the exit code itself.
    return std::system(command.c_str());
}

bool moveModifiedTime(const std::string& path, std::chrono::nanoseconds step)
{
    // Asks only for attribute access and shares everything, so a file that others hold open can
    // still be changed. The backup flag lets directories be opened too.
    const HANDLE file = CreateFileW(fsys::widen(path).c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    FILETIME time;
    bool moved = GetFileTime(file, nullptr, nullptr, &time) != 0;
    if (moved) {
        // FILETIME counts 100 ns units.
        ULARGE_INTEGER units;
        units.LowPart = time.dwLowDateTime;
        units.HighPart = time.dwHighDateTime;
        // A step of 1500 ns adds 15 units; anything below 100 ns is dropped. A negative step wraps
        // in the unsigned addition and so moves the time back. Joining the two halves first lets a
        // carry cross between them.
        units.QuadPart += static_cast<ULONGLONG>(step.count() / 100);
        time.dwLowDateTime = units.LowPart;
        time.dwHighDateTime = units.HighPart;
        moved = SetFileTime(file, nullptr, nullptr, &time) != 0;
    }
    CloseHandle(file);
    return moved;
}

std::vector<int> shownPixel(int x, int y)
{
    std::vector<int> rgb;
    const HDC screen = GetDC(nullptr);
    if (!screen)
        return rgb;
    const COLORREF colour = GetPixel(screen, x, y);
    ReleaseDC(nullptr, screen);
    if (colour != CLR_INVALID)
        rgb = {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
    return rgb;
}

int threadCount()
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    int count = 0;
    THREADENTRY32 entry;
    // Thread32First fails unless the structure's size is filled in beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        // The snapshot holds the threads of the whole system whatever process id it was given, so
        // the owner is compared here.
        if (entry.th32OwnerProcessID == GetCurrentProcessId())
            ++count;
    }
    CloseHandle(snapshot);
    return count;
}
