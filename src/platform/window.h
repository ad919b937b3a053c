// The demo's one SDL window with its OpenGL 3.3 core context and input state.
// The script runs the frame loop: while processEvents() answers true, draw().
#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/frame_client.h"
#include "platform/gl_debug.h"
#include "platform/input.h"
#include "platform/sdl_handles.h"
#include "core/settings.h"

struct LaunchSettings;
class WindowOverlay;

class Window {
public:
    // Opens the window; failures are fatal errors of the log, a width or height
    // outside 1 to 16384 among them.
    explicit Window(Settings& windowSettings);
    // Opens the window from the launch dialog's answer; a cancelled answer ends the process (status 0).
    explicit Window(LaunchSettings& launchSettings);
    // Closes the window and ends SDL; the registered player is not touched.
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // The player that draw() drives (not owned); null is a fatal error.
    void registerPlayer(FrameClient* player);
    // Forgets the player if it is the registered one (its destructor calls this).
    void unregisterPlayer(FrameClient* player);

    bool keyDown(int key);
    bool keyHit(int key);
    MousePosition mousePos();
    bool mouseDown(int button);
    bool mouseHit(int button);

    // A key press event of the last processEvents, with the modifiers held then.
    struct KeyPress {
        int scancode;
        Uint16 modifiers; // SDL KMOD_* bits
    };
    // The key presses (repeats included) of the last processEvents, in order. Only
    // while an overlay is shown, which makes the window take the events; a tap
    // shorter than a frame is seen here though the key state never shows it.
    const std::vector<KeyPress>& keyPresses() const { return presses; }

    // Shows `overlay` (not owned) over the demo from now on; null removes it.
    void setOverlay(WindowOverlay* overlay);
    WindowOverlay* getOverlay() { return overlay; }

    // Pumps input (and hands the events to the overlay); true while the loop should go on.
    bool processEvents();
    // The overlay's beginFrame, the player's update, then its draw, then the
    // overlay, then the buffer swap; nothing without a player.
    void draw();
    // The next processEvents() answers false.
    void exitLoop();
    // A modal warning box captioned "Fail" (logged instead where no dialog may be shown).
    void messageBox(std::string& message);
    std::string getGPUInfoString();

    SDL_Window* getSDLWindow() { return sdlWindow.get(); }
    FrameClient* getPlayer() { return player; }
    const Settings& getSettings() const { return settings; }

private:
    void open();
    void createWindowAndContext();

    Settings settings;
    SdlWindowPtr sdlWindow;
    SdlGLContextPtr glContext;
    std::unique_ptr<GLDebugOutput> glDebug; // only when GLDebugOutput::requested()
    std::string glVersion;
    std::string glVendor;
    std::string glslVersion;
    bool running = true;
    FrameClient* player = nullptr;    // not owned
    WindowOverlay* overlay = nullptr; // not owned
    std::vector<KeyPress> presses;
    std::unique_ptr<Input> input;
};
