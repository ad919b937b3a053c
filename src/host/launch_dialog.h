// The "READY TO DEMO?" dialog shown before the demo's window opens: a resolution
// field with a list of suggestions, "Fullscreen" and "Vertical sync" tick boxes,
// and the buttons "LAME" (give up) and "ELITE" (start, the default).
#pragma once

#include <SDL_events.h>

#include <optional>
#include <string>

#include "platform/launch_settings.h"

// What the dialog has decided so far. It outlives each showing, so a second showing
// starts from the first one's results (and stays cancelled once cancelled).
struct LaunchDialogState {
    int width = 0;
    int height = 0;
    bool fullscreen = false;
    bool vsync = false;
    bool accepted = true;
};

// The process-wide dialog state.
LaunchDialogState& launchDialogState();

// The suggestions of the resolution list, in list order.
inline constexpr const char* kResolutionEntries[] = {
    "1280x720  (we render large pixels)",
    "1920x1080 (\"full\" HD)",
    "3840x2160 (the KALVOR experience)",
    "WxH (custom)",
};
inline constexpr int kInitialResolutionEntry = 1;

// The controls as the viewer leaves them when pressing a button.
struct LaunchDialogControls {
    std::string resolution; // the field's text: a chosen entry or what was typed
    bool fullscreen = false;
    bool vsync = false;
};

// The controls at every showing: the second entry chosen, "Fullscreen" ticked.
LaunchDialogControls initialLaunchDialogControls();

enum class LaunchDialogButton { Lame, Elite };

// Enter is ELITE; Escape (unless the list is dropped down, where it closes the list)
// and closing the window are LAME; other events press nothing.
std::optional<LaunchDialogButton> launchDialogButtonFor(const SDL_Event& event, bool listOpen = false);

// What a button does to the state. LAME cancels. ELITE reads "WIDTHxHEIGHT" from the
// field (each number kept only if it was read) and turns on what is ticked; a box left
// unticked keeps the state's value, and ELITE does not undo an earlier cancel.
void pressLaunchDialogButton(LaunchDialogState& state, LaunchDialogButton button,
                             const LaunchDialogControls& controls);

// Reads the text as "%dx%d" does: blanks before each number, a sign, digits, and a
// lower-case "x" between them. A number is stored only if read whole and within int.
void parseResolution(const std::string& text, int& width, int& height);

// The state as a launch record with an empty title.
LaunchSettings launchSettingsFrom(const LaunchDialogState& state);

// Shows the dialog in its own small window until a button is pressed, closes that
// window again, and answers the state. Where no window can be opened it logs a
// warning and answers the fixed defaults.
LaunchSettings showLaunchDialog();
