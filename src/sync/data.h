// A source of sync tracks: the tracks of one path prefix, created and read
// lazily on the first request for each name and kept until the source closes.
#pragma once

#include <cstdint>

#include "sync/track.h"

struct SyncTrackList {
    SyncTrack** tracks; // owned, each owned, in creation order
    int32_t num_tracks;
};

struct SyncSource {
    char* base; // owned path prefix: a track's file is base + "_" + name + ".track"
    SyncTrackList list;
};

// Track file paths are built in a buffer of this size (terminator included).
constexpr int SYNC_PATH_BUFFER_SIZE = 260;

// A new source with a copy of `base` and no tracks; null when allocation fails.
SyncSource* sync_open_source(const char* base);
// Frees every track, the base and the source; null is allowed.
void sync_close_source(SyncSource* source);

// Index of the track named exactly `name` (byte-wise), or -1.
int sync_find_track(const SyncTrackList* list, const char* name);
// Appends an empty track named `name` and returns its index. Callers add only
// after a failed search; a name already present is reported and its index
// returned. -1 when allocation fails.
int sync_add_track(SyncTrackList* list, const char* name);

// The track of that name, read from its file on first request; null only when
// allocation fails. A missing file gives an empty track silently; a malformed
// file, or a name whose path does not fit the path buffer, gives an empty track
// and a warning naming the file.
SyncTrack* sync_track_for_name(SyncSource* source, const char* name);

// The path of the track file for `name` into `buffer`; false when it does not fit.
bool sync_track_path(const SyncSource* source, const char* name, char (&buffer)[SYNC_PATH_BUFFER_SIZE]);
