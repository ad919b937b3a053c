#include "support/system.h"

#include <io.h>
#include <windows.h>

#include <cstdlib>

void setEnvironment(const char* name, const char* value)
{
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
    return GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) != 0;
}

void* mapPages(size_t size)
{
    return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void unmapPages(void* pages, size_t)
{
    VirtualFree(pages, 0, MEM_RELEASE);
}

int runShellCommand(const std::string& command)
{
    // The C runtime's system() answers the exit code itself.
    return std::system(command.c_str());
}
