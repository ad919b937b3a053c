// A hidden SDL window with an OpenGL 3.3 core context, for tests of GL code
// that do not need the engine's Window. Runs on the suite's X display. Like the
// engine's Window it is a debug context counting GL errors when BRASK_GL_DEBUG is 1.
#pragma once

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gl_debug.h"

class GLContext {
public:
    explicit GLContext(int width = 64, int height = 64);
    ~GLContext();
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    int width() const { return w; }
    int height() const { return h; }
    // RGBA bytes of the bound read framebuffer, bottom row first.
    std::vector<uint8_t> readPixels() const;
    SDL_Window* window() const { return sdlWindow; }

private:
    int w;
    int h;
    SDL_Window* sdlWindow = nullptr;
    SDL_GLContext context = nullptr;
    std::unique_ptr<GLDebugOutput> debugOutput;
};

// Fails the current test with the name of the pending GL error, if any.
#define EXPECT_NO_GL_ERROR() EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR))
