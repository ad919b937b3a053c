// What the process's console can do: whether a stream is a terminal, and
// whether it shows ANSI colours.
#pragma once

#include <cstdio>

namespace console {

// True when `stream` is a terminal (a console window on Windows).
bool isTerminal(std::FILE* stream);

// True when `stream` is a terminal that shows ANSI colour sequences. On
// Windows the console's virtual-terminal mode is switched on for it.
bool enableColour(std::FILE* stream);

} // namespace console
