// The authoring tools' keys: one table says which key (with which modifiers)
// does what in which context. The key handlers look their actions up in it and
// the help overlay (F3) lists it, so the two cannot disagree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class EditorAction {
    None,
    // Panels.
    ToggleHud,
    ToggleEditor,
    ToggleHelp,
    ToggleDocked,
    ToggleConsole,
    // Transport: the cursor row is the song's row.
    PlayPause,
    PreviousBeat,
    NextBeat,
    PreviousBar,
    NextBar,
    PreviousPattern,
    NextPattern,
    RowUp,
    RowDown,
    Start,
    End,
    LoopFirst,
    LoopLast,
    LoopToggle,
    GoToRow,
    ToggleBookmark,
    NextBookmark,
    PreviousBookmark,
    // Columns and blocks.
    NextColumn,
    PreviousColumn,
    ExtendUp,
    ExtendDown,
    ExtendLeft,
    ExtendRight,
    FoldGroup,
    // Keys.
    StartEntry,
    PreviousKey,
    NextKey,
    NudgeUp,
    NudgeDown,
    NudgeUpLarge,
    NudgeDownLarge,
    CycleInterpolation,
    DeleteKeys,
    InsertRows,
    RemoveRows,
    Copy,
    Cut,
    Paste,
    Undo,
    Redo,
    Save,
    // The free camera: flying moves the shot's camera tracks' values live (keys
    // held), capturing writes them as keys at the cursor row.
    ToggleFly,
    FlyForward,
    FlyBack,
    FlyLeft,
    FlyRight,
    FlyUp,
    FlyDown,
    FlyIn,
    FlyOut,
    CaptureCamera,
    // Escape: leaves what is open (help, a block), or quits.
    Back,
    // While a value or a row is typed.
    Commit,
    CommitRight,
    EraseCharacter,
    Cancel,
    // In the quit prompt.
    QuitSave,
    QuitDiscard,
    QuitCancel,
    // Offered at the start: unsaved edits of an earlier run.
    RestoreRecovery,
    DismissRecovery,
    LaterRecovery,
};

// Where a key press goes: the grid, the line being typed, or the quit prompt.
enum class KeyContext { Grid, Entry, QuitPrompt, Fly, RecoveryPrompt };

// Modifier bits of a binding; a binding matches only its exact set.
enum KeyModifier : uint8_t { kNoModifier = 0, kShift = 1, kCtrl = 2, kAlt = 4 };

struct KeyBinding {
    KeyContext context;
    int scancode; // SDL_Scancode
    uint8_t modifiers;
    EditorAction action;
    const char* help; // bindings with the same text are listed on one line
};

// The whole table, in the order the help lists it.
const std::vector<KeyBinding>& editorKeyTable();

// The action of a press in `context`, or None.
EditorAction findKeyAction(KeyContext context, int scancode, uint8_t modifiers);

// The modifier bits of SDL's KMOD_* mask.
uint8_t keyModifiers(uint16_t sdlModifiers);

// "Ctrl+Shift+Z" and the like.
std::string keyLabel(int scancode, uint8_t modifiers);

// The help overlay's lines: the context's keys (joined by ", ") and what they do.
struct KeyHelpLine {
    std::string keys;
    std::string help;
};
std::vector<KeyHelpLine> keyHelp(KeyContext context);
