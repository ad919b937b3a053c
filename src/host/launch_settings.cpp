/*
 * Answers the launch settings from the installed provider or, with none set, a 1280x720 window
 * with vsync, already accepted; either way the caller's title replaces the record's own.
 */
#include "host/launch_settings.h"

LaunchSettingsProvider launchSettingsProvider = nullptr;

LaunchSettings inquireLaunchSettings(std::string title)
{
    if (launchSettingsProvider) {
        LaunchSettings answer = launchSettingsProvider();
        answer.title = std::move(title);
        return answer;
    }
    LaunchSettings defaults;
    defaults.width = 1280;
    defaults.height = 720;
    defaults.fullscreen = false;
    defaults.vsync = true;
    defaults.title = std::move(title);
    defaults.accepted = true;
    return defaults;
}
