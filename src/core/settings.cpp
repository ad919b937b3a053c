/*
 * Defines the shared settings record, blank at first, and the constructor that fills every field.
 */
#include "core/settings.h"

#include <utility>

Settings activeSettings;

Settings::Settings(int width, int height, bool fullscreen, bool vsync, std::string title)
    : width(width)
    , height(height)
    , fullscreen(fullscreen)
    , vsync(vsync)
    , title(std::move(title))
{
}
