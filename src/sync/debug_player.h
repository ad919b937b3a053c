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
    // parameters added later join it on the next frame). From then on unsaved
    // edits reach a recovery file however the process ends (exit_hooks).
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
    // The key list of parameter `name` (data/sync/src/NAME.txt).
    std::string keyListPath(const std::string& name) const;
    // The key list of `name` changed on disk: compiles it into the track file
    // and gives the track its keys. False with the reason in `message` when the
    // list is malformed ("file:line: reason" per line; the track keeps its
    // keys) or the track has unsaved edits in the editor, which stay.
    bool reloadKeyList(const std::string& name, std::string& message);
    // The last row of the song (rows 0 to it are the song's), or -1 without a demo.
    int lastSongRow();

    // --- recovery of unsaved edits ------------------------------------------------
    // Writes the editor's unsaved edits (if any) to this run's recovery file, in
    // data/sync/recovery/ or, when the project cannot take it, under the user's
    // state directory, and says where on the log. False when it could not be
    // written anywhere (the edits are lost: the log says so).
    bool writeRecovery();
    // The author chose to quit without saving (the quit prompt's Discard): the
    // unsaved edits are dropped and reach no recovery file.
    void discardUnsavedEdits() { discarded = true; }
    // The path of this run's recovery file; empty until one was written.
    const std::string& recoveryFile() const { return recoveryPath; }
    // Recovery files of earlier runs not yet restored or dismissed, the newest
    // first: those of data/sync/recovery/ and those of the user's state
    // directory written for this project.
    std::vector<std::string> pendingRecoveryFiles();
    // Puts the tracks of a recovery file into the editor as unsaved edits (one
    // undo step; tracks the player lacks are added) and renames the file
    // (".restored") so it is not offered again. False with the reason in `message`.
    bool restoreRecovery(const std::string& path, std::string& message);
    // Renames the file (".dismissed") so it is not offered again.
    bool dismissRecovery(const std::string& path, std::string& message);
    // The on-screen tools, shown over the demo by the player's window; owned.
    void attachOverlay(std::unique_ptr<WindowOverlay> overlay);
    Window& getWindow() { return window; }

    // Directory of the key lists the editor writes beside the track files.
    static constexpr const char* kTrackTextDirectory = "data/sync/src";
    // Directory of recovery files: no tool reads it as tracks.
    static constexpr const char* kRecoveryDirectory = "data/sync/recovery";

protected:
    // Builds the player without the release-mode check, for the engine's own tests.
    struct SkipReleaseCheck { };
    DebugPlayer(Window& win, SkipReleaseCheck);

private:
    void handleTransportKeys();
    // One press of a transport key (an SDL scancode).
    void transportKey(int key, bool shift, bool control);
    void addParameterTracks();

    std::unique_ptr<TrackEditor> editor;
    int exitHook = 0;
    std::string recoveryPath;
    bool discarded = false;
    std::unique_ptr<WindowOverlay> overlay;
    size_t knownParameterCount = 0;
    double syncRow = 0.0;
    int rowsPerPattern = 128;
    bool looping = false;
    int loopFirst = 0;
    int loopLast = 0;
};
