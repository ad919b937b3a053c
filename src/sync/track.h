// One sync track: the keys that animate a single named float over song rows,
// their file format and their evaluation. Plain structures over standard
// containers and free functions, usable without the rest of the engine.
//
// Track file, little-endian, no header: a signed 32-bit key count N, then N
// packed keys of 9 bytes each (signed 32-bit row, IEEE single value, signed
// 8-bit type). A valid file is exactly 4 + 9N bytes, N >= 0, rows strictly
// ascending.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum SyncKeyType {
    SYNC_KEY_STEP = 0,   // hold this key's value
    SYNC_KEY_LINEAR = 1, // straight line to the next key
    SYNC_KEY_SMOOTH = 2, // smoothstep t^2 (3 - 2t)
    SYNC_KEY_RAMP = 3,   // quadratic ease-in t^2
};

struct SyncKey {
    int32_t row;
    float value;
    int32_t type; // a SyncKeyType; other values evaluate to 0.0
};

struct SyncTrack {
    std::string name;
    std::vector<SyncKey> keys; // ascending by row
    // Set once a key of unknown type has been reported, so a bad file warns once.
    bool bad_type_reported = false;
    // The key the last evaluation started from (-1: before the first key), so
    // playback finds its key without bisecting. Only a hint: each evaluation
    // checks it against the keys, so edits and reloads never make it wrong, and
    // a value outside -1..N-1 just makes the next evaluation bisect.
    int cursor = 0;
};

// Bytes of the count and of one key in a track file.
constexpr size_t SYNC_FILE_HEADER_SIZE = 4;
constexpr size_t SYNC_FILE_KEY_SIZE = 9;

// Results of sync_load_track_file.
enum SyncLoadResult {
    SYNC_LOAD_OK = 0,
    SYNC_LOAD_NO_FILE = 1, // no file at the path: the track keeps no keys, no message
    SYNC_LOAD_INVALID = 2, // malformed or unreadable (a directory, FIFO, device, too large): the track keeps no keys, a warning names the file
};

// Checks and decodes the bytes of a track file. On success returns null and
// replaces `keys` with the decoded keys; otherwise returns the reason, a static
// text, and leaves `keys` untouched.
const char* sync_parse_track(const unsigned char* data, size_t size, std::vector<SyncKey>& keys);

// The keys in the file format.
std::vector<unsigned char> sync_encode_track(const std::vector<SyncKey>& keys);

// Reads `path` into the track, replacing its keys; a SyncLoadResult.
int sync_load_track_file(SyncTrack* track, const char* path);

// Writes the track's keys to `path`; 0 on success, 1 when the file cannot be written.
int sync_save_track_file(const SyncTrack* track, const char* path);

// Index of the key at exactly `row`, or -(p + 1) where p is the position a key
// for `row` would be inserted at.
int sync_key_search(const SyncTrack* track, int row);

// Index of the last key at or before `row`, or -1 when every key comes after
// it; by bisection.
int sync_key_floor(const SyncTrack* track, int row);
// The same, trying `cursor` and the keys on either side of it before bisecting;
// leaves the answer in `cursor`.
int sync_key_floor_from(const SyncTrack* track, int row, int& cursor);

// The track's value at a (fractional) row; 0.0 without keys. Follows the
// track's cursor, so evaluating rows in order costs no search.
float sync_track_value(SyncTrack* track, double row);

// Name of a key type ("step", "linear", "smooth", "ramp"), or null when invalid.
const char* sync_key_type_name(int type);
// The key type of a name as above, or -1.
int sync_key_type_from_name(const char* name);
