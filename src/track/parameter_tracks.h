// The tracks of a player's own parameters, resolved once: each frame walks the
// map and a list of its tracks side by side, so no name is hashed, compared or
// built while playing.
#pragma once

#include <string>
#include <vector>

#include "core/parameter_map.h"

struct SyncSource;
struct SyncTrack;

class ParameterTracks {
public:
    // Sets every parameter of `map` to its track's value at `row` (0.0 without a
    // track). Tracks are resolved again, in the map's order, whenever its names
    // or their order changed since the last call.
    void evaluate(ParameterMap& map, SyncSource* source, double row);
    // Sets p_time and p_beat in `map`, adding them when absent.
    void writeBuiltIns(ParameterMap& map, float time, float beat);
    // Forgets the resolved tracks; call after removing names from the map, so a
    // new name whose entry reuses a removed one's memory is not taken for it.
    void invalidate();

private:
    bool matches(const ParameterMap& map, const SyncSource* source) const;
    void bind(ParameterMap& map, SyncSource* source);

    struct Binding {
        const std::string* name; // the key inside the map's entry, which never moves
        SyncTrack* track;        // owned by the source; null without one
    };
    std::vector<Binding> bindings; // in the map's order
    const SyncSource* boundSource = nullptr;
    float* time = nullptr; // the values of p_time and p_beat inside the map, once present
    float* beat = nullptr;
    bool stale = true;
};
