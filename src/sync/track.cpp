/*
 * Converts animation tracks between their packed byte form and key lists, and evaluates a track at
 * a fractional row. Loading reads the bytes, decodes them and hands the keys to the track; saving
 * runs the reverse path. Evaluation floors the row, finds the key at or before it through the
 * track's cursor, and blends towards the next key by the type of the earlier one. The searches and
 * the blend rely on rows being strictly ascending, which decoding enforces but encoding and saving
 * do not check.
 */
#include "sync/track.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "core/log.h"
#include "fsys/read_file.h"

namespace {

int32_t readInt32(const unsigned char* p)
{
    // Assembling the value by shifts makes it independent of the host's byte order and of
    // alignment: bytes 1, 2, 0, 0 give 1 + 2 * 256 = 513. Each byte is widened first, so the shift
    // by 24 never reaches a sign bit.
    const uint32_t u = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    int32_t v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

void writeInt32(unsigned char* p, int32_t v)
{
    uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(u >> (8 * i));
}

float readFloat(const unsigned char* p)
{
    const int32_t bits = readInt32(p);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

void writeFloat(unsigned char* p, float v)
{
    int32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    writeInt32(p, bits);
}

} // namespace

const char* sync_parse_track(const unsigned char* data, size_t size, std::vector<SyncKey>& keys)
{
    if (size < SYNC_FILE_HEADER_SIZE)
        return "too short to hold a key count";
    const int32_t count = readInt32(data);
    if (count < 0)
        return "negative key count";
    // The size must match exactly before anything is allocated, so a corrupt count cannot request
    // more keys than the data holds. Two keys need 4 + 9 * 2 = 22 bytes.
    const size_t expected = SYNC_FILE_HEADER_SIZE + SYNC_FILE_KEY_SIZE * size_t(count);
    if (size < expected)
        return "shorter than its key count says";
    if (size > expected)
        return "longer than its key count says";

    // Decoding goes into a local list, so a failure halfway leaves the caller's keys as they were.
    std::vector<SyncKey> decoded;
    try {
        decoded.resize(size_t(count));
    } catch (const std::bad_alloc&) {
        return "out of memory";
    }
    for (size_t k = 0; k < decoded.size(); ++k) {
        const unsigned char* p = data + SYNC_FILE_HEADER_SIZE + SYNC_FILE_KEY_SIZE * k;
        decoded[k].row = readInt32(p);
        decoded[k].value = readFloat(p + 4);
        // The type byte is sign-extended (255 becomes -1) and not checked here; an unknown type
        // surfaces only when its segment is evaluated.
        decoded[k].type = static_cast<signed char>(p[8]);
        // Equal rows are refused too: they would make the search ambiguous and the segment length
        // in sync_track_value zero.
        if (k > 0 && decoded[k].row <= decoded[k - 1].row)
            return "rows not strictly ascending";
    }
    keys = std::move(decoded);
    return nullptr;
}

std::vector<unsigned char> sync_encode_track(const std::vector<SyncKey>& keys)
{
    std::vector<unsigned char> out(SYNC_FILE_HEADER_SIZE + SYNC_FILE_KEY_SIZE * keys.size());
    writeInt32(out.data(), static_cast<int32_t>(keys.size()));
    for (size_t k = 0; k < keys.size(); ++k) {
        unsigned char* p = out.data() + SYNC_FILE_HEADER_SIZE + SYNC_FILE_KEY_SIZE * k;
        writeInt32(p, keys[k].row);
        writeFloat(p + 4, keys[k].value);
        p[8] = static_cast<unsigned char>(static_cast<signed char>(keys[k].type));
    }
    return out;
}

int sync_load_track_file(SyncTrack* track, const char* path)
{
    const fsys::FileRead file = fsys::readFile(path, fsys::FileKind::Track);
    if (file.missing)
        return SYNC_LOAD_NO_FILE;

    // The parser leaves its output untouched on failure, so clearing first is what empties the
    // track for an invalid file. Resetting the flag lets the newly read keys report a bad type
    // again.
    track->keys.clear();
    track->bad_type_reported = false;

    const char* reason = file ? sync_parse_track(reinterpret_cast<const unsigned char*>(file.bytes.data()),
                                                 file.bytes.size(), track->keys)
                              : file.reason.c_str();
    if (reason) {
        if (globalLog)
            globalLog->warning("Invalid sync track file %s (%s); the track stays empty", path, reason);
        return SYNC_LOAD_INVALID;
    }
    return SYNC_LOAD_OK;
}

int sync_save_track_file(const SyncTrack* track, const char* path)
{
    const std::vector<unsigned char> bytes = sync_encode_track(track->keys);
    FILE* file = std::fopen(path, "wb");
    if (!file)
        return 1;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first in the condition so the file is closed even after a short write; its
    // result counts because buffered bytes may fail only then.
    return (std::fclose(file) == 0 && written) ? 0 : 1;
}

int sync_key_search(const SyncTrack* track, int row)
{
    int lo = 0;
    int hi = static_cast<int>(track->keys.size());
    while (lo < hi) {
        // lo + (hi - lo) / 2 equals (lo + hi) / 2 here and cannot overflow; mid < hi always.
        const int mid = lo + (hi - lo) / 2;
        if (track->keys[mid].row < row)
            lo = mid + 1;
        else if (track->keys[mid].row > row)
            hi = mid;
        else
            return mid;
    }
    // The extra 1 keeps an insertion at position 0 (-1) apart from a match at index 0. With rows
    // 0, 10, 20, searching 15 ends at lo = 2 and returns -3.
    return -lo - 1;
}

namespace {

// True when key `i` (-1: before the first key) is the last one at or before `row`.
bool isFloor(const std::vector<SyncKey>& keys, long long i, int row)
{
    // Signed 64-bit arithmetic lets -1 compare correctly with the count and keeps i + 1 from
    // overflowing for any cursor value.
    const long long n = static_cast<long long>(keys.size());
    if (i < -1 || i >= n)
        return false;
    if (i >= 0 && keys[size_t(i)].row > row)
        return false;
    return i + 1 == n || row < keys[size_t(i + 1)].row;
}

} // namespace

int sync_key_floor(const SyncTrack* track, int row)
{
    const int i = sync_key_search(track, row);
    // A miss encodes insertion position p as -p - 1, so -i - 2 is p - 1, the key just before it:
    // -3 gives 1, and -1 gives -1.
    return i >= 0 ? i : -i - 2;
}

int sync_key_floor_from(const SyncTrack* track, int row, int& cursor)
{
    // Playback stays on a key or moves to the next; scrubbing back moves to the
    // previous one. Anything else is a jump.
    for (const long long i : {(long long)cursor, cursor + 1LL, cursor - 1LL}) {
        if (isFloor(track->keys, i, row)) {
            cursor = static_cast<int>(i);
            return cursor;
        }
    }
    cursor = sync_key_floor(track, row);
    return cursor;
}

float sync_track_value(SyncTrack* track, double row)
{
    const std::vector<SyncKey>& keys = track->keys;
    if (keys.empty())
        return 0.0f;

    // Rows beyond the 32-bit range (and NaN) are clamped rather than converted
    // out of range; they land before the first or after the last key anyway.
    const double floored = std::floor(row);
    int irow;
    if (!(floored >= double(INT_MIN)))
        irow = INT_MIN;
    else if (floored > double(INT_MAX))
        irow = INT_MAX;
    else
        irow = static_cast<int>(floored);

    const int i = sync_key_floor_from(track, irow, track->cursor);
    if (i < 0)
        return keys.front().value;
    // The last key has no successor, so its value holds from its row onwards, whatever its type. A
    // track with a single key ends here as well.
    if (i > static_cast<int>(keys.size()) - 2)
        return keys.back().value;

    const SyncKey& k0 = keys[i];
    const SyncKey& k1 = keys[i + 1];
    // The unfloored row keeps the motion smooth between rows, and subtracting as doubles avoids
    // integer overflow for rows far apart. Keys at 10 and 20 give t = 0.25 at row 12.5; smooth
    // then covers 2.5 * 0.0625 = 0.15625 of the difference, ramp 0.0625.
    const double t = (row - k0.row) / (double(k1.row) - double(k0.row));
    const double d = k1.value - k0.value; // the difference in single precision, then widened

    switch (k0.type) {
    case SYNC_KEY_STEP:
        return k0.value;
    case SYNC_KEY_LINEAR:
        return static_cast<float>(t * d + k0.value);
    case SYNC_KEY_SMOOTH:
        return static_cast<float>((3.0 - 2.0 * t) * (t * t) * d + k0.value);
    case SYNC_KEY_RAMP:
        return static_cast<float>(std::pow(t, 2.0) * d + k0.value);
    default:
        if (!track->bad_type_reported && globalLog)
            globalLog->warning(
                "Sync track %s: key %d (row %d) has the invalid type %d; its segment evaluates to 0.0",
                track->name.c_str(), i, k0.row, k0.type);
        track->bad_type_reported = true;
        return 0.0f;
    }
}

const char* sync_key_type_name(int type)
{
    switch (type) {
    case SYNC_KEY_STEP:
        return "step";
    case SYNC_KEY_LINEAR:
        return "linear";
    case SYNC_KEY_SMOOTH:
        return "smooth";
    case SYNC_KEY_RAMP:
        return "ramp";
    default:
        return nullptr;
    }
}

int sync_key_type_from_name(const char* name)
{
    // Walks the enum's values as a contiguous range, each of which must have a name, since strcmp
    // cannot take null. A type added after ramp needs this bound and sync_key_type_name extended
    // together.
    for (int type = SYNC_KEY_STEP; type <= SYNC_KEY_RAMP; ++type)
        if (std::strcmp(name, sync_key_type_name(type)) == 0)
            return type;
    return -1;
}
