/*
 * Opens a hidden SDL window with a current GL context for a test and tears both down again. The
 * attributes are set before the window is created because SDL applies them at creation, and the
 * debug output is made once the context is current. A failed init, window or context throws with
 * SDL's message.
 */
#include "support/gl_context.h"

#include <stdexcept>
#include <string>

GLContext::GLContext(int width, int height)
    : w(width)
    , h(height)
{
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
        throw std::runtime_error(std::string("SDL_Init: ") + SDL_GetError());
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, GLDebugOutput::requested() ? SDL_GL_CONTEXT_DEBUG_FLAG : 0);
    sdlWindow = SDL_CreateWindow("test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h,
                                 SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!sdlWindow)
        throw std::runtime_error(std::string("SDL_CreateWindow: ") + SDL_GetError());
    context = SDL_GL_CreateContext(sdlWindow);
    if (!context)
        throw std::runtime_error(std::string("SDL_GL_CreateContext: ") + SDL_GetError());
    SDL_GL_MakeCurrent(sdlWindow, context);
    if (GLDebugOutput::requested())
        debugOutput = std::make_unique<GLDebugOutput>();
    glViewport(0, 0, w, h);
}

GLContext::~GLContext()
{
    // Reset by hand because members are destroyed after this body, when the context would already
    // be gone.
    debugOutput.reset();
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(sdlWindow);
    SDL_Quit();
}

std::vector<uint8_t> GLContext::readPixels() const
{
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}
