#include "support/system.h"

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

void setEnvironment(const char* name, const char* value)
{
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

void setPath(const std::string& path)
{
    setenv("PATH", path.c_str(), 1);
}

const char* pathSeparator()
{
    return ":";
}

void closeDescriptor(int fd)
{
    close(fd);
}

bool sendInterrupt()
{
    return std::raise(SIGINT) == 0;
}

void* mapPages(size_t size)
{
    void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return pages == MAP_FAILED ? nullptr : pages;
}

void unmapPages(void* pages, size_t size)
{
    munmap(pages, size);
}

int runShellCommand(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
