/*
 * Keeps the sync tracks of one path prefix in a growing array of pointers. A request by name
 * searches the array first; a miss appends an empty track and then tries its file, so later
 * requests for that name find the track without touching the disk. Memory comes from the C
 * allocator and is released in sync_close_source. Growth moves only the pointer array, so a track
 * pointer handed out stays good until the source closes.
 */
#include "sync/data.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/log.h"

namespace {

char* copyString(const char* text)
{
    const size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(size));
    if (copy)
        std::memcpy(copy, text, size);
    return copy;
}

void freeTrack(SyncTrack* track)
{
    if (!track)
        return;
    std::free(track->name);
    std::free(track->keys);
    std::free(track);
}

} // namespace

SyncSource* sync_open_source(const char* base)
{
    SyncSource* source = static_cast<SyncSource*>(std::calloc(1, sizeof(SyncSource)));
    if (!source)
        return nullptr;
    source->base = copyString(base);
    if (!source->base) {
        std::free(source);
        return nullptr;
    }
    return source;
}

void sync_close_source(SyncSource* source)
{
    if (!source)
        return;
    for (int32_t i = 0; i < source->list.num_tracks; ++i)
        freeTrack(source->list.tracks[i]);
    std::free(source->list.tracks);
    std::free(source->base);
    std::free(source);
}

int sync_find_track(const SyncTrackList* list, const char* name)
{
    for (int32_t i = 0; i < list->num_tracks; ++i)
        if (std::strcmp(list->tracks[i]->name, name) == 0)
            return i;
    return -1;
}

int sync_add_track(SyncTrackList* list, const char* name)
{
    const int existing = sync_find_track(list, name);
    if (existing >= 0) {
        if (globalLog)
            globalLog->warning("Internal check failed: sync_find_track(d, name) < 0 (track %s)", name);
        return existing;
    }

    // Zeroed, so freeTrack can release a half-built track: its null name and keys are harmless to
    // free.
    SyncTrack* track = static_cast<SyncTrack*>(std::calloc(1, sizeof(SyncTrack)));
    if (!track)
        return -1;
    track->name = copyString(name);
    SyncTrack** grown = track->name
        ? static_cast<SyncTrack**>(std::realloc(list->tracks, sizeof(SyncTrack*) * size_t(list->num_tracks + 1)))
        : nullptr;
    // Reached when either the name copy or the realloc failed. A failed realloc leaves the old
    // array valid, and the list is not yet touched.
    if (!grown) {
        freeTrack(track);
        return -1;
    }
    list->tracks = grown;
    list->tracks[list->num_tracks] = track;
    return list->num_tracks++;
}

bool sync_track_path(const SyncSource* source, const char* name, char (&buffer)[SYNC_PATH_BUFFER_SIZE])
{
    // snprintf returns the full length wanted, without the terminator: 259 fits the 260-byte
    // buffer, 260 is already cut short and gives false.
    const int length = std::snprintf(buffer, sizeof buffer, "%s_%s.track", source->base, name);
    return length >= 0 && length < SYNC_PATH_BUFFER_SIZE;
}

SyncTrack* sync_track_for_name(SyncSource* source, const char* name)
{
    int i = sync_find_track(&source->list, name);
    if (i >= 0)
        return source->list.tracks[i];

    i = sync_add_track(&source->list, name);
    if (i < 0)
        return nullptr;
    SyncTrack* track = source->list.tracks[i];

    char path[SYNC_PATH_BUFFER_SIZE];
    if (sync_track_path(source, name, path)) {
        sync_load_track_file(track, path);
    } else if (globalLog) {
        globalLog->warning("Sync track file %s_%s.track: the path is longer than %d characters; the track stays empty",
            source->base, name, SYNC_PATH_BUFFER_SIZE - 1);
    }
    return track;
}
