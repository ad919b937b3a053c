/*
 * Builds the path from the environment without creating anything; a relative XDG_STATE_HOME is
 * passed over and an empty HOME counts as unset.
 */
#include "fsys/user_dirs.h"

#include <cstdlib>

namespace fsys {

std::string userStateDirectory()
{
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
        return std::string(state) + "/brask";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/state/brask";
    return "";
}

} // namespace fsys
