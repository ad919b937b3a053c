// Recovery files: the sync editor's unsaved edits, written when a run ends
// without saving them, and offered for restore by the next run in --edit.
//
//   # brask recovery file: unsaved sync track edits, one key list per track.
//   # project /home/me/demo
//
//   # track p_fade (data/sync/trak_p_fade.track)
//   # row  value  interpolation
//   0      1      smooth
//
// They live in data/sync/recovery/ (or, when the project cannot take them, in
// the user's state directory): never beside the key lists, where the content
// tool would compile them into tracks. A file once restored or dismissed is
// renamed (".restored", ".dismissed") and not offered again.
#pragma once

#include <string>
#include <vector>

#include "sync/track.h"

// The first line of every recovery file.
constexpr const char* kRecoveryMarker = "# brask recovery file";

struct RecoveredTrack {
    std::string name;
    std::vector<SyncKey> keys;
};

struct RecoveryText {
    std::string project; // the directory the tracks belong to; may be empty
    std::vector<RecoveredTrack> tracks;
    // "file:line: message" per malformed line, as parseTrackText's.
    std::vector<std::string> errors;
};

std::string formatRecovery(const std::string& project, const std::vector<RecoveredTrack>& tracks);
RecoveryText parseRecovery(const std::string& text, const std::string& fileName);
// True when `text` starts like a recovery file.
bool isRecoveryText(const std::string& text);

// Where a run writes its recovery file: a new name in `directory`
// ("unsaved-YYYYMMDD-HHMMSS-PID.txt").
std::string newRecoveryPath(const std::string& directory);

// Recovery files in `directory` not yet restored or dismissed, the newest
// first; with a `project`, only those written for it.
std::vector<std::string> pendingRecoveryFiles(const std::string& directory, const std::string& project = "");

// Renames `path` to path + suffix, so it is not offered again.
bool retireRecoveryFile(const std::string& path, const std::string& suffix, std::string& error);
