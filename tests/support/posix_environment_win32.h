// setenv and unsetenv for the tests on Windows, whose C runtime names them
// otherwise; given to every test source of a Windows build (tests/CMakeLists.txt).
// Windows keeps no empty variables: setting one to "" removes it.
#pragma once

#include <cstdlib>

inline int setenv(const char* name, const char* value, int overwrite)
{
    if (!overwrite && std::getenv(name))
        return 0;
    return _putenv_s(name, value);
}

inline int unsetenv(const char* name)
{
    return _putenv_s(name, "");
}
