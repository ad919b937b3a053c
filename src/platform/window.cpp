#include "platform/window.h"

// X11's headers, pulled in by SDL_syswm.h, declare a type of their own named Window.
#define Window X11Window
#include <SDL_syswm.h>
#undef Window
#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>

#include "platform/error_box.h"
#include "platform/launch_settings.h"
#include "core/busy.h"
#include "core/exit_hooks.h"
#include "platform/offscreen.h"
#include "core/log.h"
#include "core/run_mode.h"
#include "core/startup_times.h"
#include "platform/window_overlay.h"

namespace {

// SDL's own limit on either side of a window.
constexpr int kMaxWindowSize = 16384;

// SDL keeps its last error text; the window reports it right after the calls that
// commonly leave one (the line numbers tell the two places apart), then clears it.
void reportSdlError(int line)
{
    const char* error = SDL_GetError();
    if (error && *error) {
        std::printf("SDL Error: %s\n", error);
        std::printf(" + line: %i\n", line);
        std::fflush(stdout);
        SDL_ClearError();
    }
}

std::string glText(GLenum name)
{
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "";
}

bool haveCoreGL33()
{
    if (!epoxy_is_desktop_gl() || epoxy_gl_version() < 33)
        return false;
    GLint profile = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    return (profile & GL_CONTEXT_CORE_PROFILE_BIT) != 0;
}

} // namespace

Window::Window(Settings& windowSettings)
    : settings(windowSettings)
{
    open();
    GLint textureUnits = 0;
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &textureUnits);
    globalLog->debug("Max texture units: %d", textureUnits);
}

Window::Window(LaunchSettings& launchSettings)
    : settings(launchSettings.width, launchSettings.height, launchSettings.fullscreen, launchSettings.vsync,
               launchSettings.title)
{
    // The viewer said no: leave quietly, before anything is shown.
    if (!launchSettings.accepted)
        std::exit(0);
    open();
}

Window::~Window()
{
    busy::releasesGraphicsContext(this);
    // The error box must not be parented to a window that no longer exists.
    if (errorBoxOwner == sdlWindow.get())
        errorBoxOwner = nullptr;
    glDebug.reset();
    glContext.reset();
    sdlWindow.reset();
    SDL_Quit();
    input.reset();
}

void Window::open()
{
    const StartupPhase phase("window");
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) < 0) {
        globalLog->warning("SDL: %s", SDL_GetError());
        globalLog->error("Can't initialize SDL!");
    }
    input = std::make_unique<Input>();
    createWindowAndContext();
    if (settings.fullscreen)
        SDL_ShowCursor(SDL_DISABLE);

    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(sdlWindow.get(), &info))
        errorBoxOwner = sdlWindow.get();

    activeSettings = settings;
    // While the GL context is busy (shaders loading), scripts called back cannot delete the window.
    busy::holdsGraphicsContext(this);
}

void Window::createWindowAndContext()
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, GLDebugOutput::requested() ? SDL_GL_CONTEXT_DEBUG_FLAG : 0);

    globalLog->info("Creating SDL window");
    // SDL quietly makes a window of 0 or fewer pixels 1 pixel wide, and refuses one
    // beyond its limit with only "Unable to create a window": say which size was wrong.
    if (settings.width < 1 || settings.height < 1 || settings.width > kMaxWindowSize ||
        settings.height > kMaxWindowSize)
        globalLog->error("Window size must be 1 to %d pixels each way, got %d x %d", kMaxWindowSize,
                         settings.width, settings.height);
    Uint32 flags = SDL_WINDOW_OPENGL | offscreen::visibilityFlag();
    if (settings.fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN;
    // An author makes room for the tools beside the picture; the picture keeps its size.
    else if (debugModeEnabled())
        flags |= SDL_WINDOW_RESIZABLE;
    sdlWindow.reset(SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     settings.width, settings.height, flags));
    if (!sdlWindow)
        globalLog->error("Unable to create a window");
    reportSdlError(129);

    globalLog->info("Creating GL context");
    glContext.reset(SDL_GL_CreateContext(sdlWindow.get()));
    reportSdlError(133);

    SDL_GL_SetSwapInterval(settings.vsync ? 1 : 0);
    globalLog->info("VSYNC: %s", settings.vsync ? "on" : "off");

    // Without a current 3.3 core context none of the renderer's GL calls can work.
    if (!glContext || !haveCoreGL33())
        globalLog->error("Couldn't init OpenGL functions!");
    if (GLDebugOutput::requested())
        glDebug = std::make_unique<GLDebugOutput>();

    glVersion = glText(GL_VERSION);
    glslVersion = glText(GL_SHADING_LANGUAGE_VERSION);
    glVendor = glText(GL_VENDOR);
    globalLog->info("OpenGL %s, GLSL %s\n%s\n", glVersion.c_str(), glslVersion.c_str(), glVendor.c_str());
}

void Window::registerPlayer(FrameClient* newPlayer)
{
    if (!newPlayer)
        globalLog->error("Trying to register a NULL player pointer!");
    player = newPlayer;
}

void Window::unregisterPlayer(FrameClient* oldPlayer)
{
    if (player == oldPlayer)
        player = nullptr;
}

bool Window::keyDown(int key)
{
    return input->keyDown(key);
}

bool Window::keyHit(int key)
{
    return input->keyHit(key);
}

MousePosition Window::mousePos()
{
    return input->mousePosition();
}

bool Window::mouseDown(int button)
{
    return input->mouseDown(button);
}

bool Window::mouseHit(int button)
{
    return input->mouseHit(button);
}

void Window::setOverlay(WindowOverlay* newOverlay)
{
    overlay = newOverlay;
}

bool Window::processEvents()
{
    input->pump();
    // Taken without pumping again, so the snapshot above and the events agree.
    // Without an overlay the queue is left as it always was.
    presses.clear();
    if (overlay) {
        SDL_Event event;
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
            if (event.type == SDL_KEYDOWN)
                presses.push_back({event.key.keysym.scancode, event.key.keysym.mod});
            overlay->handleEvent(event);
        }
    }
    // A signal asked the run to end (authoring mode): the loop ends, the usual
    // shut-down follows.
    return running && !exit_hooks::quitRequested();
}

void Window::draw()
{
    if (!player)
        return;
    {
        const StartupPhase phase("first frame"); // nothing once reported
        if (overlay)
            overlay->beginFrame();
        player->update();
        player->draw();
        if (overlay)
            overlay->drawOverlay();
        SDL_GL_SwapWindow(sdlWindow.get());
    }
    reportStartupTimes();
}

void Window::exitLoop()
{
    running = false;
}

void Window::messageBox(std::string& message)
{
    if (dialogsAllowed())
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, "Fail", message.c_str(), sdlWindow.get());
    else
        globalLog->warning("Fail: %s", message.c_str());
}

std::string Window::getGPUInfoString()
{
    return "OpenGL: " + glVersion + "\r\n GLSL: " + glslVersion + "\r\n Vendor: " + glVendor + "\r\n";
}
