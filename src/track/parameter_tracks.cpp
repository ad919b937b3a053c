#include "track/parameter_tracks.h"

#include "track/data.h"
#include "track/track.h"

void ParameterTracks::evaluate(ParameterMap& map, SyncSource* source, double row)
{
    if (!matches(map, source))
        bind(map, source);
    auto binding = bindings.begin();
    for (auto& entry : map) {
        SyncTrack* track = (binding++)->track;
        entry.second = track ? sync_track_value(track, row) : 0.0f;
    }
}

void ParameterTracks::writeBuiltIns(ParameterMap& map, float timeValue, float beatValue)
{
    // Adding them changes the map's size, so the next frame resolves again and
    // finds them in place.
    if (!time)
        time = &map["p_time"];
    *time = timeValue;
    if (!beat)
        beat = &map["p_beat"];
    *beat = beatValue;
}

void ParameterTracks::invalidate()
{
    stale = true;
    time = nullptr;
    beat = nullptr;
}

bool ParameterTracks::matches(const ParameterMap& map, const SyncSource* source) const
{
    if (stale || source != boundSource || map.size() != bindings.size())
        return false;
    // Entries never move, so the same keys at the same addresses in the same
    // order are the same names; a rehash or an insertion reorders them.
    auto binding = bindings.begin();
    for (const auto& entry : map)
        if (&entry.first != (binding++)->name)
            return false;
    return true;
}

void ParameterTracks::bind(ParameterMap& map, SyncSource* source)
{
    bindings.clear();
    bindings.reserve(map.size());
    for (const auto& entry : map)
        bindings.push_back({&entry.first, source ? sync_track_for_name(source, entry.first) : nullptr});
    boundSource = source;
    const auto findValue = [&map](const char* name) {
        const auto found = map.find(name);
        return found == map.end() ? nullptr : &found->second;
    };
    time = findValue("p_time");
    beat = findValue("p_beat");
    stale = false;
}
