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

#include "sync/track.h"

struct TrackText {
    std::vector<SyncKey> keys;
    // One "file:line: message" per malformed line; empty when the text is valid.
    std::vector<std::string> errors;
};

TrackText parseTrackText(const std::string& text, const std::string& fileName);

// The text form of `keys`, readable by parseTrackText, with a heading comment.
// Values are written as formatKeyValue does. A key of an unknown type shows its
// number, which parseTrackText refuses.
std::string formatTrackText(const std::vector<SyncKey>& keys);

// The shortest text that parseTrackText reads back as exactly `value`, bit for
// bit: "1.1", "0", "-0", "2.5e-07".
std::string formatKeyValue(float value);

struct MergedTrackText {
    std::string text;
    // As parseTrackText's, for the old text; `text` is empty then.
    std::vector<std::string> errors;
};

// The key list `text` changed to hold exactly `keys` (ascending by row), the
// way an author would edit it by hand:
// - the line of a key that stays the same keeps every byte; so do comments,
//   blank lines and everything else that is not a key;
// - a key whose value or interpolation changed keeps its line, its spacing and
//   its comment: only the changed field is written anew (padding after it
//   shrinks or grows so the columns stay where they were);
// - the line of a deleted key goes; a comment on it stays, on a line of its own;
// - a new key gets a line after the key above it (or before the first key),
//   laid out like that neighbour's line.
// So a one-key edit is a one-line change. When `text` is not a valid key list,
// nothing is merged and its errors are returned.
MergedTrackText mergeTrackText(const std::string& text, const std::vector<SyncKey>& keys,
                               const std::string& fileName);
