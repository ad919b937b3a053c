/*
 * Opens and closes a sync source and finds its tracks by name. sync_track_for_name searches the
 * list and, on a miss, appends an empty track before it tries to load the file. The track stays
 * listed whatever the load gives, so a later request for that name returns it without reading the
 * file again.
 */
#include "track/data.h"

#include <new>

#include "core/log.h"

SyncSource* sync_open_source(const char* base)
{
    try {
        return new SyncSource{base, {}};
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void sync_close_source(SyncSource* source)
{
    delete source;
}

int sync_find_track(const SyncTrackList* list, std::string_view name)
{
    for (size_t i = 0; i < list->tracks.size(); ++i)
        if (list->tracks[i]->name == name)
            return static_cast<int>(i);
    return -1;
}

int sync_add_track(SyncTrackList* list, std::string_view name)
{
    const int existing = sync_find_track(list, name);
    if (existing >= 0) {
        // The name is a view and need not end in a null byte, so its length limits what %.*s
        // reads.
        if (globalLog)
            globalLog->warning("Internal check failed: sync_find_track(d, name) < 0 (track %.*s)",
                               int(name.size()), name.data());
        return existing;
    }
    // If the list cannot grow, the temporary pointer frees the new track and the list stays as it
    // was.
    try {
        list->tracks.push_back(std::make_unique<SyncTrack>(SyncTrack{std::string(name), {}}));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return static_cast<int>(list->tracks.size()) - 1;
}

std::optional<std::string> sync_track_path(const SyncSource* source, std::string_view name)
{
    std::string path = source->base;
    path += '_';
    path += name;
    path += ".track";
    // A path of exactly the limit passes. Base "data/sync/trak" and name "cam" give 24 characters.
    if (path.size() > SYNC_PATH_MAX_LENGTH)
        return std::nullopt;
    return path;
}

SyncTrack* sync_track_for_name(SyncSource* source, std::string_view name)
{
    int i = sync_find_track(&source->list, name);
    if (i >= 0)
        return source->list.tracks[i].get();

    i = sync_add_track(&source->list, name);
    if (i < 0)
        return nullptr;
    SyncTrack* track = source->list.tracks[i].get();

    if (const std::optional<std::string> path = sync_track_path(source, name)) {
        sync_load_track_file(track, path->c_str());
    } else if (globalLog) {
        globalLog->warning(
            "Sync track file %s_%s.track: the path is longer than %zu characters; the track stays empty",
            source->base.c_str(), track->name.c_str(), SYNC_PATH_MAX_LENGTH);
    }
    return track;
}
