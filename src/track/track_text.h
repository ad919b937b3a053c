// The readable text form of a sync track, as demo makers write it:
//
//   # comment lines and blank lines are ignored; so is anything after '#'
//   # row   value   interpolation
//   0       0.0     linear
//   16      1.0     smooth
//   32      0.25    step
//
// One key per line: an integer row (ascending, each row once), a float value and
// the interpolation towards the next key by name: step, linear, smooth or ramp.
#pragma once

#include <string>
#include <vector>

#include "track/track.h"

struct TrackText {
    std::vector<SyncKey> keys;
    // One "file:line: message" per malformed line; empty when the text is valid.
    std::vector<std::string> errors;
};

TrackText parseTrackText(const std::string& text, const std::string& fileName);

// The text form of `keys`, readable by parseTrackText. Values are written with
// enough digits to come back bit for bit. A key of an unknown type shows its
// number, which parseTrackText refuses.
std::string formatTrackText(const std::vector<SyncKey>& keys);
