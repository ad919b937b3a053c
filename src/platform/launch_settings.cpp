/*
 * Answers with the provider's settings when one is set, else with defaults whose size
 * setDefaultLaunchSize can change beforehand.
 */
#include "platform/launch_settings.h"

#include <utility>

LaunchSettingsProvider launchSettingsProvider = nullptr;

namespace {
int defaultWidth = 1280;
int defaultHeight = 720;
} // namespace

void setDefaultLaunchSize(int width, int height)
{
    defaultWidth = width;
    defaultHeight = height;
}

LaunchSettings defaultLaunchSettings(std::string title)
{
    LaunchSettings defaults;
    defaults.width = defaultWidth;
    defaults.height = defaultHeight;
    defaults.fullscreen = false;
    defaults.vsync = true;
    defaults.title = std::move(title);
    defaults.accepted = true;
    return defaults;
}

LaunchSettings inquireLaunchSettings(std::string title)
{
    if (!launchSettingsProvider)
        return defaultLaunchSettings(std::move(title));
    LaunchSettings answer = launchSettingsProvider();
    // The provider takes no arguments, so it is never handed the title; this overwrites whatever
    // it returned, and a cancelled answer stays cancelled.
    answer.title = std::move(title);
    return answer;
}
