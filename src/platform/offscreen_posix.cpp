/*
 * Offscreen mode lies in SDL's driver hint, so windows stay "shown".
 */
#include "platform/offscreen.h"

#include <SDL.h>

namespace offscreen {

void request()
{
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
}

uint32_t visibilityFlag()
{
    return SDL_WINDOW_SHOWN;
}

} // namespace offscreen
