// What the viewer chose before the demo opens its window.
#pragma once

#include <string>

struct LaunchSettings {
    int width = 0;
    int height = 0;
    bool fullscreen = false;
    bool vsync = false;
    std::string title;
    bool accepted = false; // false when the viewer cancelled
};

using LaunchSettingsProvider = LaunchSettings (*)();

// Set by the entry point where a dialog can be shown; null otherwise.
extern LaunchSettingsProvider launchSettingsProvider;

// The answer when nobody is asked: 1280x720 (or the size set below) windowed
// with vsync, accepted.
LaunchSettings defaultLaunchSettings(std::string title);
// The size of defaultLaunchSettings from now on (brask --edit --size WxH).
void setDefaultLaunchSize(int width, int height);

// Asks the provider (and puts `title` in its answer), or answers the defaults when there is none.
LaunchSettings inquireLaunchSettings(std::string title);
