// The console: a Tcl command line inside the engine, in a panel of its own.
// A command is evaluated in the engine's interpreter (global level) and its
// result or error shown under it; Up and Down walk the commands typed before.
// The sync editor's edits made by one command are one undo step.
//
// The editor overlay owns it, toggles it with kToggleKey, draws it each frame
// and runs the command entered at the start of the next frame (runPending),
// outside Dear ImGui's frame, so a command may itself draw frames. A command
// must not delete the player or its window: the console goes with them.
#pragma once

#include <SDL_scancode.h>
#include <tcl.h>

#include <string>
#include <vector>

class DebugPlayer;
struct ImGuiInputTextCallbackData;

class EditorConsole {
public:
    // The key that opens and closes the console: the one left of 1 (` on US keyboards).
    static constexpr SDL_Scancode kToggleKey = SDL_SCANCODE_GRAVE;

    EditorConsole(Tcl_Interp* interp, DebugPlayer& player);

    bool visible() const { return open; }
    // Opens the panel with the command line focused, or closes it.
    void toggle();
    // The panel, when open; between ImGui::NewFrame and ImGui::Render.
    void draw();
    // Runs the command entered in the panel, if any; outside the ImGui frame.
    void runPending();

    struct Entry {
        enum Kind { Command, Result, Error } kind;
        std::string text;
    };
    // Evaluates `command` as if typed and entered: it joins the history and
    // the output. False when it failed; `answer` holds the result or the error.
    bool run(const std::string& command, std::string& answer);
    const std::vector<Entry>& output() const { return entries; }
    const std::vector<std::string>& history() const { return commands; }

    // For the command line's history keys: the command `steps` back (negative:
    // forward) from the one shown, empty past the newest.
    std::string browseHistory(int steps);

private:
    static int inputCallback(ImGuiInputTextCallbackData* data);

    Tcl_Interp* interp;
    DebugPlayer& player;
    bool open = false;
    bool focusInput = false;
    bool scrollToEnd = false;
    bool closeRequested = false;
    bool clearInput = false;
    char input[1024] = "";
    std::string pending;
    std::vector<std::string> commands;
    int historyPosition = -1; // -1: the new line, else an index into commands
    std::vector<Entry> entries;
};
