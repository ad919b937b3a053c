// A source of sync tracks: the tracks of one path prefix, created and read
// lazily on the first request for each name and kept until the source closes.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "track/track.h"

struct SyncTrackList {
    // In creation order; each track keeps its address while the list grows.
    std::vector<std::unique_ptr<SyncTrack>> tracks;
};

struct SyncSource {
    std::string base; // path prefix: a track's file is base + "_" + name + ".track"
    SyncTrackList list;
};

// The longest track file path accepted, in characters: what a 260-byte path
// buffer holds, the limit track files have always had.
constexpr size_t SYNC_PATH_MAX_LENGTH = 259;

// A new source with a copy of `base` and no tracks; null when allocation fails.
SyncSource* sync_open_source(const char* base);
// Frees every track, the base and the source; null is allowed.
void sync_close_source(SyncSource* source);

// Index of the track named exactly `name` (byte-wise), or -1.
int sync_find_track(const SyncTrackList* list, std::string_view name);
// Appends an empty track named `name` and returns its index. Callers add only
// after a failed search; a name already present is reported and its index
// returned. -1 when allocation fails.
int sync_add_track(SyncTrackList* list, std::string_view name);

// The track of that name, read from its file on first request; null only when
// allocation fails. A missing file gives an empty track silently; a malformed
// file, or a name whose path is longer than SYNC_PATH_MAX_LENGTH, gives an
// empty track and a warning naming the file.
SyncTrack* sync_track_for_name(SyncSource* source, std::string_view name);

// The path of the track file for `name`, or nothing when it is longer than
// SYNC_PATH_MAX_LENGTH.
std::optional<std::string> sync_track_path(const SyncSource* source, std::string_view name);
