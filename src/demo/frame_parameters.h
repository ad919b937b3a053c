// The parameters of one frame as the demo reads them: the player's copy, plus
// the names the frame reads that the copy lacks, added with 0 as reading a map
// by name adds them. The added entries and the map's buckets are kept from frame
// to frame, so that once the names have been seen a frame allocates nothing.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "core/parameter_map.h"

class FrameParameters {
public:
    // Takes over the entries of `incoming`, the frame's own copy (left empty).
    ParameterMap& begin(ParameterMap& incoming);
    // The value of `name`, added with 0 when absent.
    float& read(const std::string& name);
    // Adds each absent name with 0.
    void add(std::span<const char* const> names);
    // Ends the frame: the map is emptied, the entries added kept for the next one.
    void end();

    ParameterMap& map() { return parameters; }

private:
    ParameterMap parameters;
    // Entries the last frames added, ready to take another name.
    std::vector<ParameterMap::node_type> spare;
    // The keys of the entries this frame added (stable while the map holds them).
    std::vector<const std::string*> added;
};
