/*
 * Terminal checks through isatty; a terminal is taken to show colours.
 */
#include "core/console.h"

#include <unistd.h>

namespace console {

bool isTerminal(std::FILE* stream)
{
    return isatty(fileno(stream)) != 0;
}

bool enableColour(std::FILE* stream)
{
    return isTerminal(stream);
}

} // namespace console
