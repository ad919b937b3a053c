// The launch dialog's decisions, the provider, and the dialog itself on the test display.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/test_paths.h"
#include "host/app.h"
#include "host/launch_dialog.h"
#include "platform/launch_settings.h"
#include "platform/window.h"

namespace {

// The case tables fill this by position: width, height, fullscreen, vsync, accepted.
struct Expected {
    int width;
    int height;
    bool fullscreen;
    bool vsync;
    bool accepted;
};

// The name is added to each check's message, so a failure in a table loop shows which case it was.
void expectRecord(const LaunchSettings& actual, const Expected& expected, const std::string& name)
{
    EXPECT_EQ(actual.width, expected.width) << name;
    EXPECT_EQ(actual.height, expected.height) << name;
    EXPECT_EQ(actual.fullscreen, expected.fullscreen) << name;
    EXPECT_EQ(actual.vsync, expected.vsync) << name;
    EXPECT_EQ(actual.accepted, expected.accepted) << name;
    // The record has no title at this stage; inquireLaunchSettings puts in its caller's title
    // later.
    EXPECT_EQ(actual.title, "") << name;
}

// Sets an environment variable for one scope; restores the old value afterwards.
class ScopedEnv {
public:
    // A null value unsets the variable. The name is kept as a pointer, so it must outlive this
    // object, as the literals used here do.
    ScopedEnv(const char* name, const char* value)
        : name(name)
    {
        // The old value is copied into a string because the setenv or unsetenv below may
        // invalidate the pointer from getenv.
        if (const char* old = std::getenv(name))
            previous = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        // An empty optional means the variable was not set before, which is different from set to
        // an empty string, so it is removed again.
        if (previous)
            setenv(name, previous->c_str(), 1);
        else
            unsetenv(name);
    }

private:
    const char* name;
    std::optional<std::string> previous;
};

// Only the event type and key code are filled in; the other fields stay zero.
SDL_Event keyDown(SDL_Keycode key)
{
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    return event;
}

} // namespace

TEST(LaunchDialog, FirstShowingControls)
{
    const LaunchDialogControls controls = initialLaunchDialogControls();
    EXPECT_EQ(controls.resolution, "1920x1080 (\"full\" HD)");
    EXPECT_TRUE(controls.fullscreen);
    EXPECT_FALSE(controls.vsync);
    // Copying the entries into a vector lets one comparison check their number, order and text.
    // The order matters because later tests pick entries by index, with 3 as the custom one.
    const std::vector<std::string> entries(std::begin(kResolutionEntries), std::end(kResolutionEntries));
    EXPECT_EQ(entries,
              (std::vector<std::string>{"1280x720  (we render large pixels)", "1920x1080 (\"full\" HD)",
                                        "3840x2160 (the KALVOR experience)", "WxH (custom)"}));
}

TEST(LaunchDialog, OutcomesOfAFirstShowing)
{
    struct Case {
        const char* name;
        std::function<void(LaunchDialogControls&)> edit;
        LaunchDialogButton button;
        Expected expected;
    };
    const auto none = [](LaunchDialogControls&) {};
    // The size is read from left to right, and what was read before a stop is kept. "1600X900"
    // gives 1600 and leaves the height 0, because only a small x separates the numbers; "WxH
    // (custom)" stops at once and leaves 0 and 0. Blanks before either number are skipped.
    const Case cases[] = {
        {"ELITE at once", none, LaunchDialogButton::Elite, {1920, 1080, true, false, true}},
        {"1280 entry, windowed, vsync",
         [](LaunchDialogControls& c) {
             // Text after the height is ignored, so this entry gives 1280 and 720.
             c.resolution = kResolutionEntries[0];
             c.fullscreen = false;
             c.vsync = true;
         },
         LaunchDialogButton::Elite,
         {1280, 720, false, true, true}},
        {"4K entry",
         [](LaunchDialogControls& c) { c.resolution = kResolutionEntries[2]; },
         LaunchDialogButton::Elite,
         {3840, 2160, true, false, true}},
        {"typed 1600x900",
         [](LaunchDialogControls& c) { c.resolution = "1600x900"; },
         LaunchDialogButton::Elite,
         {1600, 900, true, false, true}},
        {"typed 1600X900: width only",
         [](LaunchDialogControls& c) { c.resolution = "1600X900"; },
         LaunchDialogButton::Elite,
         {1600, 0, true, false, true}},
        {"custom entry left as is",
         [](LaunchDialogControls& c) { c.resolution = kResolutionEntries[3]; },
         LaunchDialogButton::Elite,
         {0, 0, true, false, true}},
        {"blanks before the numbers",
         [](LaunchDialogControls& c) { c.resolution = "  800x 600"; },
         LaunchDialogButton::Elite,
         {800, 600, true, false, true}},
        {"negative numbers pass unchanged",
         [](LaunchDialogControls& c) { c.resolution = "-5x-7"; },
         LaunchDialogButton::Elite,
         {-5, -7, true, false, true}},
        {"a number beyond int is not read",
         [](LaunchDialogControls& c) { c.resolution = "99999999999x600"; },
         LaunchDialogButton::Elite,
         {0, 0, true, false, true}},
        {"height beyond int is not read",
         [](LaunchDialogControls& c) { c.resolution = "800x4294967296"; },
         LaunchDialogButton::Elite,
         {800, 0, true, false, true}},
        {"LAME", none, LaunchDialogButton::Lame, {0, 0, false, false, false}},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh state: a size that can't be read leaves the earlier one in
        // place, so a shared state would show the previous case's numbers instead of 0.
        LaunchDialogState state;
        LaunchDialogControls controls = initialLaunchDialogControls();
        c.edit(controls);
        // LAME takes nothing from the controls: its expected record has size 0 and fullscreen
        // false although the box starts ticked.
        pressLaunchDialogButton(state, c.button, controls);
        expectRecord(launchSettingsFrom(state), c.expected, c.name);
    }
}

TEST(LaunchDialog, KeysAndClosingPressButtons)
{
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // Changing only the type keeps the Enter key code, so this case shows that the release is
    // ignored, not the key.
    SDL_Event enterUp = keyDown(SDLK_RETURN);
    enterUp.type = SDL_KEYUP;
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    // Has the same event type as the close event and differs only in the window event inside it.
    SDL_Event hidden{};
    hidden.type = SDL_WINDOWEVENT;
    hidden.window.event = SDL_WINDOWEVENT_HIDDEN;

    using B = std::optional<LaunchDialogButton>;
    // An expected nullopt means that no button is pressed. The open list changes the answer for
    // Escape but not for Enter.
    struct Case {
        const char* name;
        SDL_Event event;
        bool listOpen;
        B expected;
    };
    const Case cases[] = {
        {"Enter", keyDown(SDLK_RETURN), false, LaunchDialogButton::Elite},
        {"keypad Enter", keyDown(SDLK_KP_ENTER), false, LaunchDialogButton::Elite},
        {"Enter with the list open", keyDown(SDLK_RETURN), true, LaunchDialogButton::Elite},
        {"Escape", keyDown(SDLK_ESCAPE), false, LaunchDialogButton::Lame},
        {"Escape closes the list first", keyDown(SDLK_ESCAPE), true, std::nullopt},
        {"close button", close, false, LaunchDialogButton::Lame},
        {"quit request", quit, false, LaunchDialogButton::Lame},
        {"a letter", keyDown(SDLK_a), false, std::nullopt},
        {"Enter released", enterUp, false, std::nullopt},
        {"mouse motion", motion, false, std::nullopt},
        {"window hidden", hidden, false, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(launchDialogButtonFor(c.event, c.listOpen), c.expected) << c.name;
}

TEST(LaunchDialog, StateCarriesOverToTheNextShowing)
{
    LaunchDialogState state;
    LaunchDialogControls first = initialLaunchDialogControls();
    first.resolution = "1600x900";
    first.vsync = true;
    pressLaunchDialogButton(state, LaunchDialogButton::Elite, first);

    // Second showing: the custom entry keeps the size, unticked boxes keep their values.
    LaunchDialogControls second = initialLaunchDialogControls();
    second.resolution = kResolutionEntries[3];
    second.fullscreen = false;
    pressLaunchDialogButton(state, LaunchDialogButton::Elite, second);
    // Both boxes were unticked in the second showing, vsync by its starting value, yet both flags
    // are still true from the first press.
    expectRecord(launchSettingsFrom(state), {1600, 900, true, true, true}, "after two ELITEs");

    // Cancelled once, cancelled for good; ELITE still takes the size.
    pressLaunchDialogButton(state, LaunchDialogButton::Lame, initialLaunchDialogControls());
    LaunchDialogControls third = initialLaunchDialogControls();
    pressLaunchDialogButton(state, LaunchDialogButton::Elite, third);
    // The size comes from this last press, vsync is still the first one's, and accepted stays
    // false from the LAME press between them.
    expectRecord(launchSettingsFrom(state), {1920, 1080, true, true, false}, "ELITE after LAME");
}

namespace {
int providerCalls = 0;
// The size, both flags and accepted all differ from the answer given without a provider (1280x720,
// windowed, vsync, accepted), so a mix-up of the two shows in the checks.
LaunchSettings testProvider()
{
    ++providerCalls;
    LaunchSettings answer;
    answer.width = 800;
    answer.height = 600;
    answer.fullscreen = true;
    answer.vsync = false;
    answer.title = "from the provider";
    answer.accepted = false;
    return answer;
}
} // namespace

TEST(LaunchSettings, WithoutProviderTheDefaults)
{
    // The provider is a global shared by these tests, so those that install one set it back to
    // null.
    ASSERT_EQ(launchSettingsProvider, nullptr);
    const LaunchSettings answer = inquireLaunchSettings("x");
    EXPECT_EQ(answer.width, 1280);
    EXPECT_EQ(answer.height, 720);
    EXPECT_FALSE(answer.fullscreen);
    EXPECT_TRUE(answer.vsync);
    EXPECT_EQ(answer.title, "x");
    EXPECT_TRUE(answer.accepted);
}

TEST(LaunchSettings, TheProviderAnswersWithTheTitleReplaced)
{
    launchSettingsProvider = testProvider;
    providerCalls = 0;
    const LaunchSettings answer = inquireLaunchSettings("my demo");
    launchSettingsProvider = nullptr;
    EXPECT_EQ(providerCalls, 1);
    EXPECT_EQ(answer.width, 800);
    EXPECT_EQ(answer.height, 600);
    EXPECT_TRUE(answer.fullscreen);
    EXPECT_FALSE(answer.vsync);
    EXPECT_EQ(answer.title, "my demo");
    EXPECT_FALSE(answer.accepted);
}

TEST(LaunchSettings, ProviderInstalledOnlyWhereDialogsMayShow)
{
    struct Case {
        const char* noDialogs;
        const char* display;
        bool installed;
    };
    // A null entry stands for an unset variable. "0" still allows dialogs, and an empty DISPLAY
    // counts as no display.
    const Case cases[] = {
        {"1", ":0", false},        {nullptr, ":0", true}, {"0", ":0", true},
        {nullptr, nullptr, false}, {nullptr, "", false},
    };
    for (const Case& c : cases) {
        ScopedEnv noDialogs("BRASK_NO_DIALOGS", c.noDialogs);
        ScopedEnv display("DISPLAY", c.display);
        // Unset so that DISPLAY alone decides; a Wayland session on the test machine could
        // otherwise affect the cases without a display.
        ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
        // Cleared for each case, so a provider found afterwards was installed by this call and not
        // by an earlier one.
        launchSettingsProvider = nullptr;
        installLaunchProvider();
        EXPECT_EQ(launchSettingsProvider != nullptr, c.installed)
            << (c.noDialogs ? c.noDialogs : "unset") << " " << (c.display ? c.display : "no display");
        if (launchSettingsProvider) {
            EXPECT_EQ(launchSettingsProvider, &showLaunchDialog);
        }
    }
    launchSettingsProvider = nullptr;
}

// The real dialog: xdotool waits for it, a screenshot is kept in the build directory,
// Enter accepts it; then the demo's window opens from the answer.
TEST(LaunchDialogOnScreen, EnterAcceptsTheDefaults)
{
    if (std::system("command -v xdotool >/dev/null 2>&1 && command -v import >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xdotool or ImageMagick is missing";
    // With this variable set to 1 in the test environment, no provider would be installed and the
    // assertion below would fail.
    ScopedEnv noDialogs("BRASK_NO_DIALOGS", nullptr);
    installLaunchProvider();
    ASSERT_EQ(launchSettingsProvider, &showLaunchDialog);

    const std::string shot = std::string(braskBinaryDir()) + "/tests/launch/launch_dialog.png";
    // An old screenshot is removed first, so the file found later must come from this run.
    std::remove(shot.c_str());
    // Runs in the background because the dialog blocks this thread until it is answered. The
    // semicolon before the last command sends Return even when the search or the screenshot
    // failed, so the dialog is not left waiting for a key.
    const std::string driver =
        "( timeout 60 xdotool search --sync --onlyvisible --name '^Kalvor$' windowfocus --sync"
        " && sleep 0.5 && import -window root '" +
        shot + "'; xdotool key Return ) &";
    // A zero status only says that the background job was started; the screenshot check below
    // tells whether its steps worked.
    ASSERT_EQ(std::system(driver.c_str()), 0);

    LaunchSettings answer = inquireLaunchSettings("on screen");
    launchSettingsProvider = nullptr;
    EXPECT_EQ(answer.width, 1920);
    EXPECT_EQ(answer.height, 1080);
    EXPECT_TRUE(answer.fullscreen);
    EXPECT_FALSE(answer.vsync);
    EXPECT_TRUE(answer.accepted);
    EXPECT_EQ(answer.title, "on screen");
    // Must be checked before the demo's window is created, since that starts SDL video again.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u) << "the dialog left SDL video running";
    FILE* png = std::fopen(shot.c_str(), "rb");
    EXPECT_NE(png, nullptr) << "no screenshot of the dialog";
    // A failed EXPECT does not end the test, and fclose must not be given a null pointer.
    if (png) {
        std::fclose(png);
    }

    // The dialog is gone and the demo's window opens from its answer.
    Window window(answer);
    int w = 0, h = 0;
    // Size and title have now passed from the dialog through the answer record to a real window.
    SDL_GetWindowSize(window.getSDLWindow(), &w, &h);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    EXPECT_STREQ(SDL_GetWindowTitle(window.getSDLWindow()), "on screen");
}
