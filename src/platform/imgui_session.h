// Dear ImGui for one SDL window and its GL context, for as long as the object
// lives: the launch dialog and the authoring tools each hold one.
#pragma once

#include <SDL.h>

class ImGuiSession {
public:
    ImGuiSession(SDL_Window* window, SDL_GLContext context);
    ~ImGuiSession();
    ImGuiSession(const ImGuiSession&) = delete;
    ImGuiSession& operator=(const ImGuiSession&) = delete;
};
