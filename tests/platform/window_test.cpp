// The window on the test display: opening, the loop flag, presenting, GPU info, cursor,
// and real key and mouse events sent by xdotool.
#include <gtest/gtest.h>

#include <SDL.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/error_box.h"
#include "platform/launch_settings.h"
#include "core/log.h"
#include "platform/window.h"
#include "support/system.h"
#include "sync/demo_player.h"

namespace {

Settings windowed(const std::string& title = "brask window test")
{
    return Settings(640, 360, false, false, title);
}

// What the display shows at the middle of the window (red, green, blue).
std::vector<int> shownMiddle(SDL_Window* window)
{
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window, &x, &y);
    SDL_GetWindowSize(window, &w, &h);
    return shownPixel(x + w / 2, y + h / 2);
}

void clearBackBuffer(float r, float g, float b)
{
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glFinish();
}

const std::vector<int> kRed{255, 0, 0};
const std::vector<int> kGreen{0, 255, 0};

// A player that writes down what the window asks of it; its draw paints green and
// its update blue, so the picture shown tells when the swap happened.
class RecordingPlayer : public DemoPlayer {
public:
    explicit RecordingPlayer(Window& window, std::vector<std::string>& calls)
        : DemoPlayer(window)
        , calls(calls)
    {
    }
    void update() override
    {
        calls.push_back("update");
        clearBackBuffer(0, 0, 1);
    }
    void draw() override
    {
        calls.push_back("draw");
        clearBackBuffer(0, 1, 0);
    }
    void updateSyncTime(double) override { }
    void updateUI() override { }

private:
    std::vector<std::string>& calls;
};

} // namespace

TEST(Window, OpensFromSettings)
{
    Settings settings = windowed("opened from settings");
    {
        Window window(settings);
        SDL_Window* sdlWindow = window.getSDLWindow();
        ASSERT_NE(sdlWindow, nullptr);
        int w = 0, h = 0;
        SDL_GetWindowSize(sdlWindow, &w, &h);
        EXPECT_EQ(w, 640);
        EXPECT_EQ(h, 360);
        EXPECT_STREQ(SDL_GetWindowTitle(sdlWindow), "opened from settings");
        EXPECT_TRUE(SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_OPENGL);
        EXPECT_EQ(SDL_GL_GetCurrentWindow(), sdlWindow);
        GLint major = 0, minor = 0, profile = 0;
        glGetIntegerv(GL_MAJOR_VERSION, &major);
        glGetIntegerv(GL_MINOR_VERSION, &minor);
        glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
        EXPECT_GE(major * 10 + minor, 33);
        EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);

        EXPECT_EQ(activeSettings.width, 640);
        EXPECT_EQ(activeSettings.height, 360);
        EXPECT_EQ(activeSettings.title, "opened from settings");
        EXPECT_EQ(errorBoxOwner, sdlWindow);
    }
    // A closed window no longer parents the error box.
    EXPECT_EQ(errorBoxOwner, nullptr);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

TEST(Window, OpensFromAnAcceptedLaunchRecord)
{
    LaunchSettings launch;
    launch.width = 320;
    launch.height = 200;
    launch.fullscreen = false;
    launch.vsync = true;
    launch.title = "from the dialog";
    launch.accepted = true;
    Window window(launch);
    int w = 0, h = 0;
    SDL_GetWindowSize(window.getSDLWindow(), &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    EXPECT_STREQ(SDL_GetWindowTitle(window.getSDLWindow()), "from the dialog");
    EXPECT_EQ(activeSettings.width, 320);
    EXPECT_TRUE(activeSettings.vsync);
    EXPECT_FALSE(activeSettings.fullscreen);
}

TEST(WindowDeathTest, CancelledLaunchRecordEndsWithStatusZeroBeforeOpening)
{
    LaunchSettings cancelled;
    cancelled.width = 640;
    cancelled.height = 360;
    cancelled.accepted = false;
    // Nothing at all is written: the process ends before "Creating SDL window".
    EXPECT_EXIT(
        {
            Window window(cancelled);
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "^$");
}

TEST(Window, ProcessEventsAnswersTrueUntilExitLoop)
{
    Settings settings = windowed();
    Window window(settings);
    for (int frame = 0; frame < 5; ++frame)
        EXPECT_TRUE(window.processEvents());
    window.exitLoop();
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_FALSE(window.processEvents());
}

TEST(Window, DrawWithoutPlayerPresentsNothing)
{
    Settings settings = windowed();
    Window window(settings);
    window.processEvents();
    // A red frame presented by hand is on screen...
    clearBackBuffer(1, 0, 0);
    SDL_GL_SwapWindow(window.getSDLWindow());
    ASSERT_EQ(shownMiddle(window.getSDLWindow()), kRed);
    // ...and a green one is not presented by draw() without a player.
    clearBackBuffer(0, 1, 0);
    window.draw();
    EXPECT_EQ(shownMiddle(window.getSDLWindow()), kRed);
}

TEST(Window, DrawRunsUpdateThenDrawThenSwap)
{
    Settings settings = windowed();
    Window window(settings);
    window.processEvents();
    clearBackBuffer(1, 0, 0);
    SDL_GL_SwapWindow(window.getSDLWindow());
    std::vector<std::string> calls;
    RecordingPlayer player(window, calls);
    EXPECT_EQ(window.getPlayer(), &player);

    window.draw();
    EXPECT_EQ(calls, (std::vector<std::string>{"update", "draw"}));
    // Green (the player's draw) is shown: the swap came after draw, not before or between.
    EXPECT_EQ(shownMiddle(window.getSDLWindow()), kGreen);

    window.draw();
    EXPECT_EQ(calls, (std::vector<std::string>{"update", "draw", "update", "draw"}));
}

TEST(Window, PlayerLeavesTheWindowWhenDestroyed)
{
    Settings settings = windowed();
    Window window(settings);
    std::vector<std::string> calls;
    std::vector<std::string> otherCalls;
    {
        RecordingPlayer first(window, calls);
        {
            RecordingPlayer second(window, otherCalls);
            EXPECT_EQ(window.getPlayer(), &second);
            // Forgetting a player that is not the registered one changes nothing.
            window.unregisterPlayer(&first);
            EXPECT_EQ(window.getPlayer(), &second);
            window.registerPlayer(&first);
        }
        // The second player's end leaves the first one registered.
        EXPECT_EQ(window.getPlayer(), &first);
    }
    EXPECT_EQ(window.getPlayer(), nullptr);
    window.draw();
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(otherCalls.empty());
}

TEST(Window, GpuInfoStringLayout)
{
    Settings settings = windowed();
    Window window(settings);
    const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const std::string glsl = reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION));
    const std::string vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    ASSERT_FALSE(version.empty());
    EXPECT_EQ(window.getGPUInfoString(),
              "OpenGL: " + version + "\r\n GLSL: " + glsl + "\r\n Vendor: " + vendor + "\r\n");
}

TEST(Window, FullscreenHidesTheCursor)
{
    {
        Settings settings(640, 360, true, false, "fullscreen");
        Window window(settings);
        EXPECT_TRUE(SDL_GetWindowFlags(window.getSDLWindow()) & SDL_WINDOW_FULLSCREEN);
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
        EXPECT_TRUE(activeSettings.fullscreen);
    }
    Settings settings = windowed();
    Window window(settings);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST(WindowDeathTest, RegisteringNoPlayerIsFatal)
{
    EXPECT_EXIT(
        {
            Settings settings = windowed();
            Window window(settings);
            window.registerPlayer(nullptr);
        },
        ::testing::ExitedWithCode(1), "Trying to register a NULL player pointer!");
}

TEST(WindowDeathTest, InvalidKeyCodesAreFatal)
{
    EXPECT_EXIT(
        {
            Settings settings = windowed();
            Window window(settings);
            window.processEvents();
            window.keyDown(-1);
        },
        ::testing::ExitedWithCode(1), "Trying to check invalid key code -1");
    EXPECT_EXIT(
        {
            Settings settings = windowed();
            Window window(settings);
            window.processEvents();
            window.keyDown(SDL_NUM_SCANCODES);
        },
        ::testing::ExitedWithCode(1), "Trying to check invalid key code 512");
}

// Real events from the X server: xdotool types and clicks into the window.
class WindowEvents : public ::testing::Test {
protected:
    static constexpr const char* kTitle = "brask xdotool target";

    void SetUp() override
    {
        if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "xdotool is not installed";
        window = std::make_unique<Window>(settings);
        window->processEvents();
        run("xdotool search --sync --name '^" + std::string(kTitle) + "$' windowfocus --sync");
        ASSERT_TRUE(pumpUntil([] { return SDL_GetKeyboardFocus() != nullptr; })) << "no keyboard focus";
    }

    void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

    // Pumps (at most two seconds) until `seen` holds; answers whether it did.
    bool pumpUntil(const std::function<bool()>& seen)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < end) {
            window->processEvents();
            if (seen())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    Settings settings = Settings(320, 240, false, false, kTitle);
    std::unique_ptr<Window> window;
};

TEST_F(WindowEvents, KeysSeenAtPumps)
{
    run("xdotool keydown a");
    ASSERT_TRUE(pumpUntil([&] { return window->keyDown(SDL_SCANCODE_A); }));
    // The first pump that sees the key down is its hit; the next ones are not.
    EXPECT_TRUE(window->keyHit(SDL_SCANCODE_A));
    window->processEvents();
    EXPECT_TRUE(window->keyDown(SDL_SCANCODE_A));
    EXPECT_FALSE(window->keyHit(SDL_SCANCODE_A));

    run("xdotool keyup a");
    ASSERT_TRUE(pumpUntil([&] { return !window->keyDown(SDL_SCANCODE_A); }));
    EXPECT_FALSE(window->keyHit(SDL_SCANCODE_A));

    // Pressed and released between two pumps: never seen. The key after it marks
    // when both have arrived.
    run("xdotool key b keydown c");
    bool bSeen = false;
    ASSERT_TRUE(pumpUntil([&] {
        bSeen = bSeen || window->keyDown(SDL_SCANCODE_B) || window->keyHit(SDL_SCANCODE_B);
        return window->keyDown(SDL_SCANCODE_C);
    }));
    EXPECT_FALSE(bSeen);
    run("xdotool keyup c");
}

TEST_F(WindowEvents, MouseSeenAtPumps)
{
    run("xdotool search --name '^" + std::string(kTitle) + "$' mousemove --window %1 100 50");
    ASSERT_TRUE(pumpUntil([&] { return window->mousePos().x == 100 && window->mousePos().y == 50; }));

    run("xdotool mousedown 1");
    ASSERT_TRUE(pumpUntil([&] { return window->mouseDown(SDL_BUTTON_LEFT); }));
    EXPECT_TRUE(window->mouseHit(SDL_BUTTON_LEFT));

    // Left held while right goes down: right is hit at that pump, left is not.
    run("xdotool mousedown 3");
    ASSERT_TRUE(pumpUntil([&] { return window->mouseDown(SDL_BUTTON_RIGHT); }));
    EXPECT_TRUE(window->mouseHit(SDL_BUTTON_RIGHT));
    EXPECT_TRUE(window->mouseDown(SDL_BUTTON_LEFT));
    EXPECT_FALSE(window->mouseHit(SDL_BUTTON_LEFT));

    run("xdotool mouseup 3 mouseup 1");
    ASSERT_TRUE(pumpUntil(
        [&] { return !window->mouseDown(SDL_BUTTON_LEFT) && !window->mouseDown(SDL_BUTTON_RIGHT); }));
    EXPECT_FALSE(window->mouseHit(SDL_BUTTON_LEFT));
}
