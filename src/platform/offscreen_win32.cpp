/*
 * Remembers the request in a process-wide atomic flag, which nothing here resets, and hides
 * windows by it.
 */
#include "platform/offscreen.h"

#include <atomic>

#include <SDL.h>

namespace offscreen {

namespace {
std::atomic<bool> requested{false};
}

void request()
{
    requested.store(true);
}

uint32_t visibilityFlag()
{
    return requested.load() ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
}

} // namespace offscreen
