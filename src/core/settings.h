// Window settings and the mouse position record, as the window and the scripts use them.
#pragma once

#include <string>

struct Settings {
    // A blank record: no size, windowed, no vsync; scripts fill it in before use.
    Settings() = default;
    Settings(int width, int height, bool fullscreen, bool vsync, std::string title);

    int width = 0;
    int height = 0;
    bool fullscreen = false;
    bool vsync = false;
    std::string title;
};

struct MousePosition {
    int x = 0;
    int y = 0;
};

// The settings of the window that opened last; the renderer takes the screen size from here.
extern Settings activeSettings;
