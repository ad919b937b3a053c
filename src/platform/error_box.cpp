/*
 * Hands the log a callback that shows its message in an SDL warning box over errorBoxOwner.
 */
#include "platform/error_box.h"

#include <SDL.h>

#include "core/log.h"

SDL_Window* errorBoxOwner = nullptr;

namespace {

void showErrorBox(const char* message)
{
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, "Error occured", message, errorBoxOwner);
}

} // namespace

void installErrorBox()
{
    errorBox = showErrorBox;
}
