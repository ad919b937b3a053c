/*
 * Neutral defaults for the hooks, so an overlay overrides only those it needs.
 */
#include "platform/window_overlay.h"

WindowOverlay::~WindowOverlay() = default;

void WindowOverlay::handleEvent(const SDL_Event&) { }

void WindowOverlay::beginFrame() { }

void WindowOverlay::drawOverlay() { }

bool WindowOverlay::wantsKeyboard() const
{
    return false;
}
