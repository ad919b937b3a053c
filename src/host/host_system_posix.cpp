#include "host/host_system.h"

std::vector<std::string> commandLineArguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

void locateScriptLibrary(Tcl_Interp*) { }
