/*
 * Holds one table of key bindings and answers two questions from it: which action a press means in
 * a context, and which lines the help shows for that context. buildTable fills the table when
 * editorKeyTable is first called, and both findKeyAction and keyHelp walk that same vector, so a
 * binding added to it works and is listed with no other change here. A press is looked up with its
 * SDL modifier mask already reduced by keyModifiers to the three bits the table uses. keyHelp goes
 * the other way, turning bindings into text through keyLabel and merging those that share a help
 * text.
 */
#include "editor/editor_keys.h"

#include <SDL_keyboard.h>
#include <SDL_scancode.h>

namespace {

using A = EditorAction;
// Short names for the context and modifier columns of the table, where a press without modifiers
// is written as 0. S and C are Shift and Ctrl here; the letter keys appear as SDL_SCANCODE_S and
// SDL_SCANCODE_C.
constexpr KeyContext G = KeyContext::Grid;
constexpr KeyContext E = KeyContext::Entry;
constexpr KeyContext Q = KeyContext::QuitPrompt;
constexpr KeyContext F = KeyContext::Fly;
constexpr KeyContext R = KeyContext::RecoveryPrompt;
constexpr uint8_t S = kShift;
constexpr uint8_t C = kCtrl;
constexpr uint8_t M = kAlt;

// Shared by Return and the keypad's Enter: keyHelp merges bindings whose texts are equal, so one
// constant keeps the two on a single help line.
const char* const kTypeValue = "type a value for the key at the cursor (Enter: the key's value to edit)";

// Collects the fixed bindings first, then appends the digit keys in a loop. The loop works because
// SDL numbers the scancodes of 1 to 9 and 0 consecutively, with 0 last.
std::vector<KeyBinding> buildTable()
{
    // Order matters twice. The help lists lines in the order their texts first appear, and
    // findKeyAction returns the first match, so of two rows with equal context, key and modifiers
    // the later one would never fire. A text repeated within a context joins the earlier line:
    // redo is listed as "Ctrl+Y, Ctrl+Shift+Z".
    std::vector<KeyBinding> table = {
        {G, SDL_SCANCODE_F1, 0, A::ToggleHud, "HUD"},
        {G, SDL_SCANCODE_F2, 0, A::ToggleEditor, "sync editor"},
        {G, SDL_SCANCODE_F3, 0, A::ToggleHelp, "this list of keys"},
        {G, SDL_SCANCODE_F4, 0, A::ToggleDocked, "panels docked beside the picture, or floating over it"},
        {G, SDL_SCANCODE_GRAVE, 0, A::ToggleConsole,
         "the console: a Tcl command line (its own key closes it)"},
        {G, SDL_SCANCODE_SPACE, 0, A::PlayPause, "play / pause"},
        {G, SDL_SCANCODE_LEFT, 0, A::PreviousBeat, "the previous beat line"},
        {G, SDL_SCANCODE_RIGHT, 0, A::NextBeat, "the next beat line"},
        {G, SDL_SCANCODE_PAGEUP, 0, A::PreviousBar, "the previous bar line (4 beats)"},
        {G, SDL_SCANCODE_PAGEDOWN, 0, A::NextBar, "the next bar line (4 beats)"},
        {G, SDL_SCANCODE_PAGEUP, S, A::PreviousPattern, "the previous pattern line"},
        {G, SDL_SCANCODE_PAGEDOWN, S, A::NextPattern, "the next pattern line"},
        {G, SDL_SCANCODE_UP, 0, A::RowUp, "one row up, while paused"},
        {G, SDL_SCANCODE_DOWN, 0, A::RowDown, "one row down, while paused"},
        {G, SDL_SCANCODE_HOME, 0, A::Start, "the start"},
        {G, SDL_SCANCODE_END, 0, A::End, "the end"},
        {G, SDL_SCANCODE_LEFTBRACKET, 0, A::LoopFirst, "the loop's first row: this one"},
        {G, SDL_SCANCODE_RIGHTBRACKET, 0, A::LoopLast, "the loop's last row: this one"},
        {G, SDL_SCANCODE_L, 0, A::LoopToggle, "looping on / off"},
        {G, SDL_SCANCODE_G, C, A::GoToRow, "go to a row (type it, Enter)"},
        {G, SDL_SCANCODE_B, 0, A::ToggleBookmark, "bookmark this row / remove it"},
        {G, SDL_SCANCODE_B, C, A::NextBookmark, "the next bookmark"},
        {G, SDL_SCANCODE_B, C | S, A::PreviousBookmark, "the previous bookmark"},
        {G, SDL_SCANCODE_TAB, 0, A::NextColumn, "the next column"},
        {G, SDL_SCANCODE_RIGHT, C, A::NextColumn, "the next column"},
        {G, SDL_SCANCODE_TAB, S, A::PreviousColumn, "the previous column"},
        {G, SDL_SCANCODE_LEFT, C, A::PreviousColumn, "the previous column"},
        {G, SDL_SCANCODE_UP, S, A::ExtendUp, "extend the block up / down a row"},
        {G, SDL_SCANCODE_DOWN, S, A::ExtendDown, "extend the block up / down a row"},
        {G, SDL_SCANCODE_LEFT, S, A::ExtendLeft, "extend the block a column left / right"},
        {G, SDL_SCANCODE_RIGHT, S, A::ExtendRight, "extend the block a column left / right"},
        {G, SDL_SCANCODE_F, 0, A::FoldGroup, "fold / unfold the column's group (cam_, light_, p_, ...)"},
        {G, SDL_SCANCODE_RETURN, 0, A::StartEntry, kTypeValue},
        {G, SDL_SCANCODE_KP_ENTER, 0, A::StartEntry, kTypeValue},
        {G, SDL_SCANCODE_UP, C, A::PreviousKey, "the previous key of the column"},
        {G, SDL_SCANCODE_DOWN, C, A::NextKey, "the next key of the column"},
        {G, SDL_SCANCODE_UP, M, A::NudgeUp, "the value up / down by 0.1"},
        {G, SDL_SCANCODE_DOWN, M, A::NudgeDown, "the value up / down by 0.1"},
        {G, SDL_SCANCODE_UP, M | S, A::NudgeUpLarge, "the value up / down by 1"},
        {G, SDL_SCANCODE_DOWN, M | S, A::NudgeDownLarge, "the value up / down by 1"},
        {G, SDL_SCANCODE_I, 0, A::CycleInterpolation, "the key's interpolation: step, linear, smooth, ramp"},
        {G, SDL_SCANCODE_DELETE, 0, A::DeleteKeys, "delete the key, or the block's keys"},
        {G, SDL_SCANCODE_INSERT, 0, A::InsertRows, "insert rows at the cursor (the keys below move down)"},
        {G, SDL_SCANCODE_BACKSPACE, 0, A::RemoveRows, "remove rows at the cursor (the keys below move up)"},
        {G, SDL_SCANCODE_C, C, A::Copy, "copy the block"},
        {G, SDL_SCANCODE_X, C, A::Cut, "cut the block"},
        {G, SDL_SCANCODE_V, C, A::Paste, "paste at the cursor"},
        {G, SDL_SCANCODE_Z, C, A::Undo, "undo"},
        {G, SDL_SCANCODE_Y, C, A::Redo, "redo"},
        {G, SDL_SCANCODE_Z, C | S, A::Redo, "redo"},
        {G, SDL_SCANCODE_S, C, A::Save, "save every changed track"},
        {G, SDL_SCANCODE_F5, 0, A::ToggleFly, "free camera: fly the shot's camera with the keys"},
        {F, SDL_SCANCODE_F5, 0, A::ToggleFly, "back to the tracks' camera (what was not captured goes)"},
        {F, SDL_SCANCODE_ESCAPE, 0, A::ToggleFly, "back to the tracks' camera (what was not captured goes)"},
        {F, SDL_SCANCODE_W, 0, A::FlyIn, "(held) dolly in / out along the view: cam_in"},
        {F, SDL_SCANCODE_S, 0, A::FlyOut, "(held) dolly in / out along the view: cam_in"},
        {F, SDL_SCANCODE_A, 0, A::FlyLeft, "(held) left / right: camx"},
        {F, SDL_SCANCODE_D, 0, A::FlyRight, "(held) left / right: camx"},
        {F, SDL_SCANCODE_E, 0, A::FlyUp, "(held) up / down: camy"},
        {F, SDL_SCANCODE_Q, 0, A::FlyDown, "(held) up / down: camy"},
        {F, SDL_SCANCODE_R, 0, A::FlyForward, "(held) forward / back: camz"},
        {F, SDL_SCANCODE_F, 0, A::FlyBack, "(held) forward / back: camz"},
        {F, SDL_SCANCODE_RETURN, 0, A::CaptureCamera,
         "write camx, camy, camz and cam_in as keys at the cursor row"},
        {F, SDL_SCANCODE_C, 0, A::CaptureCamera,
         "write camx, camy, camz and cam_in as keys at the cursor row"},
        {F, SDL_SCANCODE_SPACE, 0, A::PlayPause, "play / pause"},
        {G, SDL_SCANCODE_ESCAPE, 0, A::Back,
         "close the help, clear the block, or quit (asks first with unsaved edits)"},
        {E, SDL_SCANCODE_RETURN, 0, A::Commit, "set the key, go down a row"},
        {E, SDL_SCANCODE_KP_ENTER, 0, A::Commit, "set the key, go down a row"},
        {E, SDL_SCANCODE_TAB, 0, A::CommitRight, "set the key, go to the next column"},
        {E, SDL_SCANCODE_BACKSPACE, 0, A::EraseCharacter, "erase the last character"},
        {E, SDL_SCANCODE_ESCAPE, 0, A::Cancel, "leave without setting anything"},
        {Q, SDL_SCANCODE_S, 0, A::QuitSave, "save, then quit"},
        {Q, SDL_SCANCODE_RETURN, 0, A::QuitSave, "save, then quit"},
        {Q, SDL_SCANCODE_D, 0, A::QuitDiscard, "quit without saving"},
        {Q, SDL_SCANCODE_C, 0, A::QuitCancel, "go back to editing"},
        {Q, SDL_SCANCODE_ESCAPE, 0, A::QuitCancel, "go back to editing"},
        {R, SDL_SCANCODE_R, 0, A::RestoreRecovery, "restore the edits as unsaved edits (one undo step)"},
        {R, SDL_SCANCODE_RETURN, 0, A::RestoreRecovery, "restore the edits as unsaved edits (one undo step)"},
        {R, SDL_SCANCODE_D, 0, A::DismissRecovery, "dismiss the file for good"},
        {R, SDL_SCANCODE_ESCAPE, 0, A::LaterRecovery, "not now: offered again on the next start"},
    };
    // Typing a number at the cursor starts entry at once.
    for (int digit = SDL_SCANCODE_1; digit <= SDL_SCANCODE_0; ++digit)
        table.push_back({G, digit, 0, A::StartEntry, "type a number: a value for the key at the cursor"});
    // Minus and period can open a number too, as in -3 or .5. They carry the same text as the
    // digits and so join their help line.
    table.push_back(
        {G, SDL_SCANCODE_MINUS, 0, A::StartEntry, "type a number: a value for the key at the cursor"});
    table.push_back(
        {G, SDL_SCANCODE_PERIOD, 0, A::StartEntry, "type a number: a value for the key at the cursor"});
    return table;
}

} // namespace

// The reference stays valid for the rest of the run, and so do pointers to the bindings, since the
// vector is const and does not grow once it is built.
const std::vector<KeyBinding>& editorKeyTable()
{
    // Built on first use and only once, so the table does not depend on the order in which other
    // files' globals are initialised.
    static const std::vector<KeyBinding> table = buildTable();
    return table;
}

// A linear search that compares the modifiers for equality, not as a subset: Ctrl+Shift+Z has the
// bits 3 and finds redo, Ctrl+Z has 2 and finds undo. A combination without a row, such as Alt+Z
// in the grid, gives None.
EditorAction findKeyAction(KeyContext context, int scancode, uint8_t modifiers)
{
    for (const KeyBinding& binding : editorKeyTable())
        if (binding.context == context && binding.scancode == scancode && binding.modifiers == modifiers)
            return binding.action;
    return EditorAction::None;
}

// SDL's KMOD_SHIFT, KMOD_CTRL and KMOD_ALT cover the left and the right key alike. Caps Lock, Num
// Lock and the GUI keys are dropped; if they were kept, the exact comparison in findKeyAction
// would fail while Num Lock is on.
uint8_t keyModifiers(uint16_t sdlModifiers)
{
    return static_cast<uint8_t>(((sdlModifiers & KMOD_SHIFT) ? kShift : 0) |
                                ((sdlModifiers & KMOD_CTRL) ? kCtrl : 0) |
                                ((sdlModifiers & KMOD_ALT) ? kAlt : 0));
}

// The modifiers come out in the fixed order Ctrl, Alt, Shift: the bits 5 (Alt and Shift) with the
// up arrow read "Alt+Shift+Up".
std::string keyLabel(int scancode, uint8_t modifiers)
{
    std::string label;
    if (modifiers & kCtrl)
        label += "Ctrl+";
    if (modifiers & kAlt)
        label += "Alt+";
    if (modifiers & kShift)
        label += "Shift+";
    // SDL gives an empty string for a scancode without a name; the label then ends in "?" instead
    // of a bare plus sign.
    const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode));
    label += name && *name ? name : "?";
    return label;
}

// Merges by help text within one context while keeping the table's order. In the grid, Tab and
// Ctrl+Right share a text and become one line, "Tab, Ctrl+Right".
std::vector<KeyHelpLine> keyHelp(KeyContext context)
{
    std::vector<KeyHelpLine> lines;
    for (const KeyBinding& binding : editorKeyTable()) {
        if (binding.context != context)
            continue;
        const std::string label = keyLabel(binding.scancode, binding.modifiers);
        // Points into lines, so it is searched anew for each binding: the push_back below may move
        // the elements. The texts are compared by their characters, not by address, because
        // KeyHelpLine stores a std::string.
        KeyHelpLine* same = nullptr;
        for (KeyHelpLine& line : lines)
            if (line.help == binding.help)
                same = &line;
        if (same)
            same->keys += ", " + label;
        else
            lines.push_back({label, binding.help});
    }
    return lines;
}
