// The authoring player: time is the song's audible position, and it can pause,
// resume and jump by seconds or rows. Only in debug mode; creating one in
// release mode is a fatal error.
//
// Transport keys (read in updateUI, unless the on-screen tools have the keyboard):
// Space plays or pauses; Left/Right jump a beat, with Shift a pattern; Up/Down a
// row while paused; Home/End to the start and the end; '[' and ']' mark the loop's
// first and last row, L turns looping on and off.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sync/demo_player.h"

class TrackEditor;
class WindowOverlay;

class DebugPlayer : public DemoPlayer {
public:
    explicit DebugPlayer(Window& win);
    // Unsaved edits go to a recovery file, named on the terminal.
    ~DebugPlayer() override;

    // Opens the editor model on every parameter the player knows (tracks of
    // parameters added later join it on the next frame).
    void connectSyncEditor();
    void togglePlaying();
    void pause();
    // The song's audible time in seconds.
    double getSongPos();
    float getTime() override;
    // Jumps to `secs`; the audible time afterwards.
    double seekTo(double secs);
    // Jumps to `row`; the audible row afterwards.
    double seekToRow(double row);
    // The transport keys, the loop, and new parameters into the editor.
    void updateUI() override;
    // The row the editor's cursor shows.
    void updateSyncTime(double row) override;

    // --- authoring -------------------------------------------------------------
    bool isPlaying() const { return playing; }
    // The audible row.
    double getAudibleRow();
    // Moves the music so that `row` is the one heard and shown next, the output
    // latency accounted for; clamped to the song. The audible row afterwards.
    double jumpToRow(double row);
    double getSongRows();
    // Rows of a pattern, for Shift+Left/Right (128 by default).
    void setRowsPerPattern(int rows);
    int getRowsPerPattern() const { return rowsPerPattern; }
    int getRowsPerBeat();
    // The loop plays rows first..last again and again while looping is on.
    void setLoop(int first, int last);
    void setLooping(bool on) { looping = on; }
    bool isLooping() const { return looping; }
    int getLoopFirst() const { return loopFirst; }
    int getLoopLast() const { return loopLast; }
    double getSyncRow() const { return syncRow; }

    // The editor model; null before connectSyncEditor.
    TrackEditor* getEditor() { return editor.get(); }
    // The editor's index of the track of parameter `name` (joining it when the
    // parameter is new), or -1 without an editor or such a parameter.
    int editorTrackIndex(const std::string& name);
    // Reads the track file of `name` again after it changed on disk. Unsaved
    // edits of that track win; false with the reason in `message` then, or when
    // the file is invalid (the track keeps its keys).
    bool reloadTrackFile(const std::string& name, std::string& message);
    // Track files of the parameters the player knows.
    std::vector<std::string> trackFilePaths();
    // The on-screen tools, shown over the demo by the player's window; owned.
    void attachOverlay(std::unique_ptr<WindowOverlay> overlay);
    Window& getWindow() { return window; }

    // Directory of the key lists the editor writes beside the track files.
    static constexpr const char* kTrackTextDirectory = "data/sync/src";

protected:
    // Builds the player without the release-mode check, for the engine's own tests.
    struct SkipReleaseCheck { };
    DebugPlayer(Window& win, SkipReleaseCheck);

private:
    void handleTransportKeys();
    // One press of a transport key (an SDL scancode).
    void transportKey(int key, bool shift, bool control);
    void addParameterTracks();
    void writeRecovery();

    std::unique_ptr<TrackEditor> editor;
    std::unique_ptr<WindowOverlay> overlay;
    size_t knownParameterCount = 0;
    double syncRow = 0.0;
    int rowsPerPattern = 128;
    bool looping = false;
    int loopFirst = 0;
    int loopLast = 0;
};
