// The sync editor's model: the keys of every track being edited, the edits an
// author makes to them (one undo step each), and saving them without ever
// leaving a half-written file. No window, no GL: the on-screen editor and the
// script commands both work through this class.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sync/track.h"

struct EditorTrack {
    std::string name;
    std::vector<SyncKey> keys;      // ascending by row, each row once
    std::vector<SyncKey> savedKeys; // as on disk after the last load or save
    // Keys differ from savedKeys; the editor keeps this up to date, so asking
    // every frame costs nothing.
    bool dirty() const { return unsaved; }
    bool unsaved = false;
};

// Rows firstRow..lastRow of tracks firstTrack..lastTrack, all inclusive.
struct TrackBlock {
    int firstTrack = 0;
    int lastTrack = 0;
    int firstRow = 0;
    int lastRow = 0;
};

class TrackEditor {
public:
    // Track NAME is saved to trackBase + "_" + NAME + ".track" and, as a key
    // list, to textDirectory + "/" + NAME + ".txt".
    TrackEditor(std::string trackBase, std::string textDirectory);

    // Adds a track with the keys it has on disk, or answers the existing one's index.
    int addTrack(const std::string& name, std::vector<SyncKey> keys);
    // Index of the track, or -1.
    int findTrack(const std::string& name) const;
    int trackCount() const { return static_cast<int>(tracks.size()); }
    const EditorTrack& track(int index) const { return tracks.at(index); }
    // The key at exactly `row`, or null.
    const SyncKey* keyAt(int track, int row) const;

    // Edits: each changes the keys at once and is one undo step. An edit that
    // would change nothing (or names no track) answers false and records nothing.
    bool setKey(int track, int row, float value, int type);
    bool deleteKey(int track, int row);
    // step -> linear -> smooth -> ramp -> step.
    bool cycleInterpolation(int track, int row);
    // Remembers the keys of `block`; rows relative to its first row.
    void copy(const TrackBlock& block);
    bool cut(const TrackBlock& block);
    // Deletes the keys of `block`.
    bool clearBlock(const TrackBlock& block);
    // Replaces the keys of the copied block's size with the copied ones, its top
    // left at (track, row); columns beyond the last track are dropped.
    bool paste(int track, int row);
    bool hasClipboard() const { return !clipboard.empty(); }
    // Shifts the keys at and below `row` down by `count` rows.
    bool insertRows(int firstTrack, int lastTrack, int row, int count);
    // Deletes the keys of rows row..row+count-1 and moves the keys below up by `count`.
    bool removeRows(int firstTrack, int lastTrack, int row, int count);
    // Replaces every key of the track (an empty list clears it).
    bool setTrackKeys(int track, std::vector<SyncKey> keys);
    // From beginGroup to endGroup every edit joins one undo step: the script
    // commands group what one command, or one frame's scripts, did. Calling
    // beginGroup while a group is open changes nothing; undo and redo end it.
    void beginGroup();
    void endGroup();
    bool grouping() const { return groupOpen; }
    bool undo();
    bool redo();
    bool canUndo() const { return !undoSteps.empty(); }
    bool canRedo() const { return !redoSteps.empty(); }

    // Replaces a track's keys with what is on disk now (its file changed), as
    // the saved state. Answers false, keeping the author's keys, while the track has
    // unsaved edits.
    bool reloadTrack(int track, std::vector<SyncKey> keys);

    bool dirty() const;
    // Writes every changed track, both files, each through a temporary file and a
    // rename: the key list first, then the track file; when the track file cannot
    // be written the key list is put back, so the two always agree. An existing
    // key list keeps its comments and layout: only the lines of changed keys
    // change (mergeTrackText); one that is not a valid key list is left alone and
    // its track stays unsaved. Answers the tracks written; a track that could not
    // be written stays changed and its reason goes to `errors`.
    int save(std::vector<std::string>& errors);
    // The recovery file's text (see sync/recovery.h) of the changed tracks;
    // `project` is the directory the tracks belong to.
    std::string recoveryText(const std::string& project) const;
    // Writes recoveryText to `path` (also through a temporary file). False with
    // the reason in `error`.
    bool writeRecovery(const std::string& path, std::string& error) const;

    std::string trackFilePath(const std::string& name) const;
    std::string textFilePath(const std::string& name) const;

    // Called with the track's index after every change of its keys (edits, undo,
    // redo, reload), so whoever evaluates the track can take the new keys.
    std::function<void(int track)> onKeysChanged;

private:
    struct Change {
        int track;
        std::vector<SyncKey> before;
        std::vector<SyncKey> after;
    };
    using Step = std::vector<Change>;

    bool validTrack(int track) const { return track >= 0 && track < trackCount(); }
    // Records `step` (dropping unchanged tracks) and applies its `after` keys.
    bool commit(Step step);
    void apply(const Step& step, bool forward);
    bool saveTrack(EditorTrack& track, std::string& error);

    std::string trackBase;
    std::string textDirectory;
    std::vector<EditorTrack> tracks;
    std::vector<Step> undoSteps;
    std::vector<Step> redoSteps;
    bool groupOpen = false;
    bool groupHasStep = false; // the open group's step is undoSteps.back()
    // One key list per copied column, rows relative to the block's first row.
    std::vector<std::vector<SyncKey>> clipboard;
    int64_t clipboardRows = 0;
};

// The next interpolation in the editor's cycle; an invalid type becomes step.
int nextKeyType(int type);
// Same rows, values (bit for bit) and types, in the same order.
bool sameKeys(const std::vector<SyncKey>& a, const std::vector<SyncKey>& b);
