// Owning handles of SDL's window and GL context, for every window the engine opens.
#pragma once

#include <SDL.h>

#include <memory>

struct SdlWindowDeleter {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
struct SdlGLContextDeleter {
    void operator()(void* context) const { SDL_GL_DeleteContext(context); }
};

using SdlWindowPtr = std::unique_ptr<SDL_Window, SdlWindowDeleter>;
using SdlGLContextPtr = std::unique_ptr<void, SdlGLContextDeleter>;
