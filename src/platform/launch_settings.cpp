/*
 * Answers with the installed provider's settings or, while that pointer is null, with fixed
 * defaults; on both paths the caller's title goes into the result, replacing any the provider set.
 */
#include "platform/launch_settings.h"

#include <utility>

LaunchSettingsProvider launchSettingsProvider = nullptr;

LaunchSettings defaultLaunchSettings(std::string title)
{
    LaunchSettings defaults;
    defaults.width = 1280;
    defaults.height = 720;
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
    answer.title = std::move(title);
    return answer;
}
