// The authoring tools drawn over the demo in debug mode, with Dear ImGui: the
// HUD (F1), the sync editor (F2), the list of keys (F3) and the panel of reload
// errors, plus live reload itself. Opened by the debug player's connectSyncEditor.
//
// Every key press reaches the tools as an event, in order, however slow the
// frame: the editor's keys (editor_keys.h) and the transport keys alike, so a
// tap shorter than a frame is never lost. With unsaved edits, quitting (Escape,
// closing the window) asks first: save, discard or go back.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "editor/editor_keys.h"
#include "editor/editor_session.h"
#include "editor/frame_stats.h"
#include "editor/grid_layout.h"
#include "editor/picture_view.h"
#include "platform/window_overlay.h"
#include "track/track.h"
#include "track/track_editor.h"

class DebugPlayer;
class EditorConsole;
class ImGuiSession;
class LiveReload;
class SongEnvelope;
class TextCache;
struct Tcl_Interp;

class EditorOverlay : public WindowOverlay {
public:
    // Comes back to the session of the last start (editor_session.h). With
    // `interp`, the console (EditorConsole::kToggleKey) evaluates in it.
    explicit EditorOverlay(DebugPlayer& player, Tcl_Interp* interp = nullptr);
    // Keeps the session for the next start.
    ~EditorOverlay() override;
    EditorOverlay(const EditorOverlay&) = delete;
    EditorOverlay& operator=(const EditorOverlay&) = delete;

    void handleEvent(const SDL_Event& event) override;
    // Live reload: what changed on disk is in this frame's picture.
    void beginFrame() override;
    void drawOverlay() override;
    // Always: the tools take every key and pass the transport keys to the player in order.
    bool wantsKeyboard() const override;

    bool hudVisible = true;
    bool editorVisible = true;
    bool helpVisible = false;
    // Panels at the window's sides, the picture scaled into the rest.
    bool docked = true;
    // The free camera: the shot's camera parameters (camx, camy, camz, cam_in)
    // moved by held keys on top of their tracks' values until captured.
    bool flying = false;
    // The selected track (an index of the editor model).
    int cursorTrack = 0;
    // The row edits apply to: the row on screen.
    int cursorRow() const;
    // The block made with Shift and the arrows stays where it was made (a seek
    // does not move it) until Escape or a click clears it.
    bool blockSelected = false;
    // The selected block: the cell under the cursor when no block is selected.
    TrackBlock selection() const;

    LiveReload& liveReload() { return *reload; }
    // The grid's lines of text as quads of a texture (text_cache.h).
    TextCache& textCache() { return *texts; }
    // The console; null without an interpreter.
    EditorConsole* getConsole() { return console.get(); }
    // CPU milliseconds the last beginFrame and drawOverlay took (reload, layout and drawing).
    double lastCostMilliseconds() const { return lastCost; }
    // The part of it before the GL draw calls: reload check, input and layout.
    double lastLayoutMilliseconds() const { return lastLayoutCost; }

    // What the tools showed in the last frame, as a script-readable list of
    // names and values (see syncEditorView).
    std::string describeView() const;
    // The session as it is now.
    EditorSession session() const;

private:
    // A key press, typed text or a request to close, in the order they came.
    struct InputEvent {
        enum Kind : uint8_t { Key, Text, Close } kind;
        uint8_t modifiers;
        int scancode;
        char text[32];
    };
    enum class Entry { None, Value, Row };

    void restoreSession();
    void handleInput();
    void keyPress(int scancode, uint8_t modifiers);
    void typed(const char* text);
    void act(EditorAction action);
    void startEntry(Entry kind, const std::string& text, bool replaceOnType);
    void commitEntry(EditorAction how);
    void requestQuit();
    // Moves the song so `row` shows; the cursor row for the rest of this frame's keys.
    void goToRow(double row);
    void moveColumn(int step);
    void extendBlock(int rows, int columns);
    void nudge(float step);
    void fly();
    void captureCamera();
    void save();
    void updateLayout();
    bool cursorFolded() const;

    void layoutPanels();
    void drawHud();
    void drawEditor();
    void drawGrid();
    void drawCurves();
    void drawErrors();
    void drawHelp();
    void drawQuitPrompt();

    DebugPlayer& player;
    std::unique_ptr<ImGuiSession> imgui;
    std::unique_ptr<LiveReload> reload;
    std::unique_ptr<EditorConsole> console;
    std::unique_ptr<SongEnvelope> envelope;
    std::unique_ptr<TextCache> texts;
    PictureView picture;
    FrameStats stats;

    std::vector<InputEvent> events;
    int keyRow = 0; // the cursor row while this frame's keys are handled
    Entry entry = Entry::None;
    std::string entryText;
    bool entryReplace = false; // the first typed character replaces the text
    bool quitPrompt = false;
    std::string recoveryOffer; // a recovery file of an earlier run, offered for restore
    void drawRecoveryPrompt();

    int anchorTrack = 0; // the block's corners: where it began, where it was extended to
    int anchorRow = 0;
    int cornerTrack = 0;
    int cornerRow = 0;

    std::set<int> bookmarks;
    std::set<std::string> folded;
    GridLayout layout;
    std::vector<std::string> layoutNames; // the names the layout was made from
    std::set<std::string> layoutFolded;
    int firstColumn = 0;
    bool panelsPlaced = false;
    bool wasDocked = true;
    PictureArea pictureArea;
    float editorWidth = 0.0f;

    float flyOffset[4] = {}; // camx, camy, camz, cam_in
    double lastFlyTime = 0.0;

    int newKeyType = SYNC_KEY_LINEAR;
    bool followCursor = true;
    int lastShownRow = -1;
    char newTrackName[64] = "";
    std::vector<std::string> hudNames;  // the parameters, sorted
    std::vector<SyncTrack> curveTracks; // the tracks the curve view shows, reused
    std::vector<float> curveValues;
    std::string hudText;
    std::string status;

    // What the last frame's grid showed.
    struct Shown {
        int firstRow = 0;
        int lastRow = -1;
        int firstColumn = 0;
        int lastColumn = -1;
        std::vector<int> barRows;
        std::vector<int> bookmarkRows;
        int waveformRows = 0;
        std::vector<std::string> curveNames;
    } shown;

    double lastCost = 0.0;
    double reloadCost = 0.0; // of the last beginFrame
    double lastLayoutCost = 0.0;
};

// Opens the editor model of `player` and shows the tools over its window; the
// console evaluates in `interp`.
void openSyncEditor(DebugPlayer& player, Tcl_Interp* interp = nullptr);
