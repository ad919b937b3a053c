/*
 * Keeps one process-wide flag, false until setDebugMode changes it.
 */
#include "core/run_mode.h"

namespace {
bool debugMode = false;
}

bool debugModeEnabled()
{
    return debugMode;
}

void setDebugMode(bool enabled)
{
    debugMode = enabled;
}
