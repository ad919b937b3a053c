/*
 * Evaluates Tcl commands and shows them with their answers in a Dear ImGui panel. A line entered
 * in draw is only stored in pending; runPending later hands it to run, which evaluates it and
 * appends to the entries that the next draw lists. The input callback runs inside InputText and
 * mostly leaves flags, which draw or a later callback acts on and resets.
 */
#include "editor/console.h"

#include <imgui.h>

#include <algorithm>

#include "core/busy.h"
#include "platform/window.h"
#include "sync/debug_player.h"
#include "track/track_editor.h"

namespace {

// Output kept, in entries: enough to scroll back through a session.
constexpr size_t kMaxEntries = 2000;

const ImVec4 kCommandColour(0.6f, 0.8f, 1.0f, 1.0f);
const ImVec4 kErrorColour(1.0f, 0.45f, 0.4f, 1.0f);

} // namespace

EditorConsole::EditorConsole(Tcl_Interp* interp, DebugPlayer& player)
    : interp(interp)
    , player(player)
{
}

void EditorConsole::toggle()
{
    open = !open;
    focusInput = open;
}

bool EditorConsole::run(const std::string& command, std::string& answer)
{
    // Only a repeat of the latest command is dropped: a, a, b, a is kept as a, b, a.
    if (commands.empty() || commands.back() != command)
        commands.push_back(command);
    historyPosition = -1;
    entries.push_back({Entry::Command, command});

    // Everything the command does to the tracks is one undo step.
    TrackEditor* editor = player.getEditor();
    if (editor) {
        // Closing first ends a group left open by earlier edits, which would otherwise share this
        // command's undo step.
        editor->endGroup();
        editor->beginGroup();
    }
    // Keeps the interpreter's memory valid until Tcl_Release, even if the command deletes the
    // interpreter, so the result can still be read.
    Tcl_Preserve(interp);
    // The command runs inside the player's frame: it may call any engine command,
    // but the player and its window cannot go meanwhile.
    const busy::Scope playing(&player, "the editor's console (a command is running)");
    const busy::Scope showing(&player.getWindow(), "the editor's console (a command is running)");
    const int code = Tcl_EvalEx(interp, command.c_str(), -1, TCL_EVAL_GLOBAL);
    // Copied before the reset, because the string belongs to the interpreter.
    answer = Tcl_GetStringResult(interp);
    Tcl_ResetResult(interp);
    Tcl_Release(interp);
    if (editor)
        editor->endGroup();

    // A return at the top level ends a command on purpose, so its value counts as a result. A
    // stray break or continue is a failure that may carry no text, hence the messages below.
    const bool ok = code == TCL_OK || code == TCL_RETURN;
    if (!ok && answer.empty())
        answer = code == TCL_BREAK ? "invoked \"break\" outside of a loop"
            : code == TCL_CONTINUE ? "invoked \"continue\" outside of a loop"
                                   : "error";
    if (!answer.empty() || !ok)
        entries.push_back({ok ? Entry::Result : Entry::Error, answer});
    // Drops the oldest entries: at 2002 the first two go.
    if (entries.size() > kMaxEntries)
        entries.erase(entries.begin(), entries.begin() + static_cast<long>(entries.size() - kMaxEntries));
    scrollToEnd = true;
    return ok;
}

std::string EditorConsole::browseHistory(int steps)
{
    if (commands.empty())
        return "";
    const int newest = static_cast<int>(commands.size()) - 1;
    // The new line counts as one past the newest command. With three commands, Up goes from 3 to 2
    // and stops at 0; Down from 2 gives 3, which is stored as -1 and shown as an empty line.
    int position = historyPosition < 0 ? newest + 1 : historyPosition;
    position = std::clamp(position - steps, 0, newest + 1);
    historyPosition = position > newest ? -1 : position;
    return historyPosition < 0 ? "" : commands[static_cast<size_t>(historyPosition)];
}

void EditorConsole::draw()
{
    if (!open)
        return;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(8, display.y * 0.55f), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(display.x * 0.5f, display.y * 0.4f), ImGuiCond_FirstUseEver);
    // Begin returns false for a collapsed window, yet End must still be called. A focus request
    // then waits for a frame that shows the input line.
    if (!ImGui::Begin("Console (`)", &open)) {
        ImGui::End();
        return;
    }
    // The negative child height below leaves this much room under the output for the input line.
    const float footer = ImGui::GetStyle().ItemSpacing.y + ImGui::GetFrameHeightWithSpacing();
    ImGui::BeginChild("output", ImVec2(0, -footer), false, ImGuiWindowFlags_HorizontalScrollbar);
    for (const Entry& entry : entries) {
        switch (entry.kind) {
        case Entry::Command:
            ImGui::TextColored(kCommandColour, "%% %s", entry.text.c_str());
            break;
        case Entry::Error:
            ImGui::PushStyleColor(ImGuiCol_Text, kErrorColour);
            ImGui::TextUnformatted(entry.text.c_str());
            ImGui::PopStyleColor();
            break;
        case Entry::Result:
            ImGui::TextUnformatted(entry.text.c_str());
            break;
        }
    }
    // Must follow the entries, since it scrolls to the current cursor position, which is now the
    // end of the output.
    if (scrollToEnd)
        ImGui::SetScrollHereY(1.0f);
    scrollToEnd = false;
    ImGui::EndChild();

    const ImGuiInputTextFlags flags = ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackHistory |
        ImGuiInputTextFlags_CallbackCharFilter | ImGuiInputTextFlags_CallbackAlways;
    ImGui::SetNextItemWidth(-1);
    // The focus call applies to the next widget, so nothing may come between it and InputText.
    if (focusInput) {
        ImGui::SetKeyboardFocusHere();
        focusInput = false;
    }
    const bool entered = ImGui::InputText("##command", input, sizeof input, flags, &EditorConsole::inputCallback, this);
    // Enter pressed and released within one frame never shows in Dear ImGui's
    // key state; the window's key presses have it.
    bool pressed = false;
    if (!entered && ImGui::IsItemActive())
        for (const Window::KeyPress& press : player.getWindow().keyPresses())
            pressed |= press.scancode == SDL_SCANCODE_RETURN || press.scancode == SDL_SCANCODE_KP_ENTER;
    if (entered || pressed) {
        if (input[0])
            pending = input;
        input[0] = '\0';
        clearInput = pressed; // the field is still active: its own copy goes next frame
        // An offset of -1 means the widget just submitted, so the input line keeps the focus for
        // the next command.
        ImGui::SetKeyboardFocusHere(-1);
    }
    ImGui::End();
    if (closeRequested) {
        open = false;
        closeRequested = false;
    }
}

void EditorConsole::runPending()
{
    if (pending.empty())
        return;
    // Emptied before running: a command may draw frames itself, and a nested runPending must not
    // find and run it again.
    const std::string command = std::move(pending);
    pending.clear();
    std::string answer;
    run(command, answer);
}

int EditorConsole::inputCallback(ImGuiInputTextCallbackData* data)
{
    auto* console = static_cast<EditorConsole*>(data->UserData);
    if (data->EventFlag == ImGuiInputTextFlags_CallbackCharFilter) {
        // The toggle key's character closes the console instead of being typed.
        if (data->EventChar == '`') {
            console->closeRequested = true;
            return 1;
        }
        return 0;
    }
    if (data->EventFlag == ImGuiInputTextFlags_CallbackAlways) {
        if (console->clearInput)
            data->DeleteChars(0, data->BufTextLen);
        console->clearInput = false;
        return 0;
    }
    if (data->EventFlag == ImGuiInputTextFlags_CallbackHistory) {
        // Each call moves the history position, so it is made once per key press. The text goes in
        // through data because Dear ImGui holds the buffer during the callback.
        const std::string text = console->browseHistory(data->EventKey == ImGuiKey_UpArrow ? 1 : -1);
        data->DeleteChars(0, data->BufTextLen);
        data->InsertChars(0, text.c_str());
    }
    return 0;
}
