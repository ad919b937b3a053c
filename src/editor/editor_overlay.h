// The authoring tools drawn over the demo in debug mode, with Dear ImGui: the
// HUD (F1), the sync editor (F2) and the panel of reload errors, plus live
// reload itself. Opened by the debug player's connectSyncEditor.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "editor/frame_stats.h"
#include "platform/window_overlay.h"
#include "track/track.h"
#include "track/track_editor.h"

class DebugPlayer;
class ImGuiSession;
class LiveReload;

class EditorOverlay : public WindowOverlay {
public:
    explicit EditorOverlay(DebugPlayer& player);
    ~EditorOverlay() override;
    EditorOverlay(const EditorOverlay&) = delete;
    EditorOverlay& operator=(const EditorOverlay&) = delete;

    void handleEvent(const SDL_Event& event) override;
    // Live reload: what changed on disk is in this frame's picture.
    void beginFrame() override;
    void drawOverlay() override;
    bool wantsKeyboard() const override;

    bool hudVisible = true;
    bool editorVisible = true;
    // The track column and the selection's other corner (the cursor's row is the song's).
    int cursorTrack = 0;
    int anchorTrack = 0;
    int anchorRow = 0;
    bool blockSelected = false;
    // The row edits apply to: the row on screen.
    int cursorRow() const;
    // The selected block: the cell under the cursor when no block is selected.
    TrackBlock selection() const;

    LiveReload& liveReload() { return *reload; }
    // CPU milliseconds the last beginFrame and drawOverlay took (reload, layout and drawing).
    double lastCostMilliseconds() const { return lastCost; }
    // The part of it before the GL draw calls: reload check, input and layout.
    double lastLayoutMilliseconds() const { return lastLayoutCost; }

private:

    void handleEditorKeys();
    // One key press (an SDL scancode): F1, F2 and the editor's keys.
    void editorKey(int key, bool shift, bool control);
    void drawHud();
    void drawEditor();
    void drawGrid();
    void drawCurve();
    void drawErrors();
    void save();

    DebugPlayer& player;
    std::unique_ptr<ImGuiSession> imgui;
    std::unique_ptr<LiveReload> reload;
    FrameStats stats;
    float valueField = 0.0f;
    bool focusValueField = false;
    bool followCursor = true;
    int newKeyType = SYNC_KEY_LINEAR;
    int lastShownRow = -1;
    char newTrackName[64] = "";
    std::vector<std::string> hudNames; // the parameters, sorted
    SyncTrack curveTrack;              // the selected track, for the curve view
    std::string hudText;
    std::string status;
    double lastCost = 0.0;
    double reloadCost = 0.0; // of the last beginFrame
    double lastLayoutCost = 0.0;
};

// Opens the editor model of `player` and shows the tools over its window.
void openSyncEditor(DebugPlayer& player);
