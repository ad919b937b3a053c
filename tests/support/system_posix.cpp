#include "support/system.h"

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
