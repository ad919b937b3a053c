// Sync tracks: evaluation, the file format and lazy loading.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "track/data.h"
#include "track/track.h"

namespace {

using ::testing::HasSubstr;

// A track named "test" over the given keys.
struct TestTrack {
    SyncTrack track;
    explicit TestTrack(std::vector<SyncKey> keys)
        : track{"test", std::move(keys)}
    {
    }
    // Reading a value also moves the track's cursor, so the track is not const and one call can
    // influence how the next one searches.
    float at(double row) { return sync_track_value(&track, row); }
};

// Raw file bytes: a count, then 9-byte keys, little-endian.
std::string fileBytes(int32_t count, const std::vector<SyncKey>& keys)
{
    // The count is written as given and not checked against the keys, so that tests can build
    // files whose count is wrong. The bytes are copied in the host's order, so this relies on a
    // little-endian host.
    std::string out(4, '\0');
    std::memcpy(out.data(), &count, 4);
    for (const SyncKey& k : keys) {
        // Packed by hand at offsets 0, 4 and 8, because the file gives the type a single byte and
        // has no padding. Two keys therefore make 4 + 2 * 9 = 22 bytes. A type of -1 is stored as
        // 0xFF.
        char key[9];
        std::memcpy(key, &k.row, 4);
        std::memcpy(key + 4, &k.value, 4);
        key[8] = static_cast<char>(k.type);
        out.append(key, 9);
    }
    return out;
}

// For well-formed files: the count is taken from the list itself.
std::string fileBytes(const std::vector<SyncKey>& keys)
{
    return fileBytes(static_cast<int32_t>(keys.size()), keys);
}

// Lets a unique_ptr close the source, also when a failed ASSERT leaves the test early.
struct SourceCloser {
    void operator()(SyncSource* s) const { sync_close_source(s); }
};
using SourcePtr = std::unique_ptr<SyncSource, SourceCloser>;

} // namespace

TEST(SyncTrackValue, InterpolationTable)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<SyncKey> keys;
        // A double, so that the table can hold rows far outside the int range, infinities and NaN.
        double row;
        float expected;
    };
    // The left key's type shapes a segment. With t as the part of the segment passed, smooth gives
    // t * t * (3 - 2 * t), so 0.15625 at t = 0.25, and ramp gives t * t, so 0.0625. Row 4.75
    // between 4 and 8 has t = 0.1875, times 8 is 1.5. Outside the keys the nearest one is held. In
    // the last case the distance between the rows is 2^32 - 1, which an int cannot hold.
    const std::vector<Case> cases = {
        {"linear start", {{0, 0, SYNC_KEY_LINEAR}, {10, 1, SYNC_KEY_LINEAR}}, 0.0, 0.0f},
        {"linear middle", {{0, 0, SYNC_KEY_LINEAR}, {10, 1, SYNC_KEY_LINEAR}}, 5.0, 0.5f},
        {"linear last key", {{0, 0, SYNC_KEY_LINEAR}, {10, 1, SYNC_KEY_LINEAR}}, 10.0, 1.0f},
        {"after the last key", {{0, 0, SYNC_KEY_LINEAR}, {10, 1, SYNC_KEY_LINEAR}}, 12.5, 1.0f},
        {"before the first key", {{0, 0, SYNC_KEY_LINEAR}, {10, 1, SYNC_KEY_LINEAR}}, -3.0, 0.0f},
        {"before a first key that is not zero",
         {{4, 7, SYNC_KEY_LINEAR}, {10, 1, SYNC_KEY_LINEAR}},
         1.0,
         7.0f},
        {"smooth middle", {{0, 0, SYNC_KEY_SMOOTH}, {10, 1, SYNC_KEY_LINEAR}}, 5.0, 0.5f},
        {"smooth quarter", {{0, 0, SYNC_KEY_SMOOTH}, {10, 1, SYNC_KEY_LINEAR}}, 2.5, 0.15625f},
        {"ramp middle", {{0, 0, SYNC_KEY_RAMP}, {10, 1, SYNC_KEY_LINEAR}}, 5.0, 0.25f},
        {"ramp quarter", {{0, 0, SYNC_KEY_RAMP}, {10, 1, SYNC_KEY_LINEAR}}, 2.5, 0.0625f},
        {"step start", {{0, 0, SYNC_KEY_STEP}, {10, 1, SYNC_KEY_LINEAR}}, 0.0, 0.0f},
        {"step just before the next key", {{0, 0, SYNC_KEY_STEP}, {10, 1, SYNC_KEY_LINEAR}}, 9.999, 0.0f},
        {"step at the next key", {{0, 0, SYNC_KEY_STEP}, {10, 1, SYNC_KEY_LINEAR}}, 10.0, 1.0f},
        {"fractional row picks the floored segment",
         {{4, 0, SYNC_KEY_LINEAR}, {8, 8, SYNC_KEY_LINEAR}},
         4.75,
         1.5f},
        {"segment chosen among many",
         {{0, 0, SYNC_KEY_STEP}, {4, 10, SYNC_KEY_LINEAR}, {8, 20, SYNC_KEY_STEP}, {12, 0, SYNC_KEY_STEP}},
         6.0,
         15.0f},
        {"negative rows", {{-8, -2, SYNC_KEY_LINEAR}, {-4, 2, SYNC_KEY_LINEAR}}, -6.5, -0.5f},
        {"one key, before it", {{3, 2.5f, SYNC_KEY_LINEAR}}, -100.0, 2.5f},
        {"one key, on it", {{3, 2.5f, SYNC_KEY_LINEAR}}, 3.0, 2.5f},
        {"one key, after it", {{3, 2.5f, SYNC_KEY_LINEAR}}, 1e6, 2.5f},
        {"last key of an unknown type is only held", {{0, 0, SYNC_KEY_LINEAR}, {10, 1, 99}}, 20.0, 1.0f},
        {"no keys", {}, 5.0, 0.0f},
        {"row beyond 32 bits", {{0, 0, SYNC_KEY_LINEAR}, {10, 1, SYNC_KEY_LINEAR}}, 1e300, 1.0f},
        {"row far below", {{0, 0, SYNC_KEY_LINEAR}, {10, 1, SYNC_KEY_LINEAR}}, -1e300, 0.0f},
        {"NaN row holds the first key",
         {{0, 4, SYNC_KEY_LINEAR}, {10, 1, SYNC_KEY_LINEAR}},
         double(nan),
         4.0f},
        {"rows at the ends of the range",
         {{INT_MIN, 0, SYNC_KEY_LINEAR}, {INT_MAX, 1, SYNC_KEY_LINEAR}},
         0.0,
         0.5f},
    };
    for (const Case& c : cases) {
        // A new track for each case, so no cursor is carried over from the case before.
        TestTrack t(c.keys);
        EXPECT_FLOAT_EQ(t.at(c.row), c.expected) << c.what;
    }
}

TEST(SyncTrackValue, UnknownKeyTypeGivesZeroAndWarnsOncePerTrack)
{
    // Only the first segment has the unknown type. The second runs from 9 at row 10 to 1 at row
    // 20, which gives 5 at row 15.
    TestTrack t({{0, 5, 7}, {10, 9, SYNC_KEY_LINEAR}, {20, 1, SYNC_KEY_LINEAR}});
    ::testing::internal::CaptureStderr();
    // Two reads inside the bad segment: the second must give zero again but print no second
    // warning.
    const float a = t.at(3.0);
    const float b = t.at(4.0);
    const float c = t.at(15.0); // the next segment is valid
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(b, 0.0f);
    EXPECT_FLOAT_EQ(c, 5.0f);
    EXPECT_THAT(err, HasSubstr("Sync track test"));
    EXPECT_THAT(err, HasSubstr("invalid type 7"));
    // The first and the last place of the word are the same, so it occurs once. With no warning at
    // all both would be npos and equal too; the checks above rule that out.
    EXPECT_EQ(err.find("WARNING"), err.rfind("WARNING")) << err;
}

TEST(SyncKeySearch, ExactMatchOrInsertionPoint)
{
    TestTrack t({{2, 0, 0}, {5, 0, 0}, {9, 0, 0}, {14, 0, 0}});
    struct Case {
        int row;
        int expected;
    };
    // A row without a key gives -(insertion point) - 1. Row 3 belongs before index 1, so the
    // result is -2; row 20 belongs after all four keys, so it is -5. The extra 1 tells "insert at
    // 0", which is -1, from "found at 0".
    const Case cases[] = {
        {2, 0}, {5, 1}, {9, 2}, {14, 3}, {0, -1}, {3, -2}, {6, -3}, {10, -4}, {20, -5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sync_key_search(&t.track, c.row), c.expected) << c.row;
    // With no keys the insertion point is 0 for whatever row is asked for, hence -1.
    TestTrack empty({});
    EXPECT_EQ(sync_key_search(&empty.track, 7), -1);
}

TEST(SyncKeySearch, AgreesWithALinearScanOverManyKeys)
{
    std::vector<SyncKey> keys;
    // Keys sit on every third row from -1500 to 1497, so two of three rows in between have no key.
    // The rows asked for below run past both ends.
    for (int k = 0; k < 1000; ++k)
        keys.push_back({k * 3 - 1500, float(k), SYNC_KEY_LINEAR});
    TestTrack t(keys);
    for (int row = -1510; row < 1510; ++row) {
        // Counts the keys that lie before the row. That is the index of the match if there is one,
        // and otherwise the insertion point.
        int expected = 0;
        while (expected < int(keys.size()) && keys[expected].row < row)
            ++expected;
        if (expected < int(keys.size()) && keys[expected].row == row)
            ASSERT_EQ(sync_key_search(&t.track, row), expected) << row;
        else
            ASSERT_EQ(sync_key_search(&t.track, row), -expected - 1) << row;
    }
}

namespace {

// Comparing bits is stricter than comparing floats: 0.0 and -0.0 differ, and a NaN equals another
// with the same bits.
uint32_t bitsOf(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// Index of the last key at or before `row`, or -1, by a linear scan.
int floorByScan(const std::vector<SyncKey>& keys, int row)
{
    // Starting at -1 and always looking one key ahead makes -1 the answer both for no keys and for
    // a row before the first one. A key exactly on the row counts as reached. The keys must be in
    // ascending order.
    int i = -1;
    while (i + 1 < int(keys.size()) && keys[i + 1].row <= row)
        ++i;
    return i;
}

// The sign of the step sets the direction, and a step of 0 would never get to the end. The end is
// included only if the steps land on it, as whole steps do; sums of 0.43 may stop short of it.
std::vector<double> stepping(double from, double to, double step)
{
    std::vector<double> rows;
    for (double row = from; step > 0 ? row <= to : row >= to; row += step)
        rows.push_back(row);
    return rows;
}

} // namespace

// A track that keeps its cursor from row to row gives bit for bit what bisection
// gives, whatever order the rows come in.
TEST(SyncTrackCursor, FollowingTheCursorGivesWhatBisectionGives)
{
    std::vector<SyncKey> keys;
    const int types[] = {SYNC_KEY_STEP, SYNC_KEY_LINEAR, SYNC_KEY_SMOOTH, SYNC_KEY_RAMP};
    // The gaps between keys repeat as 1, 3, 5, 2, 4, so the rows begin -40, -39, -36, -31, -29,
    // -25. Neighbouring keys as well as wider segments occur, and the four types take turns.
    for (int k = 0, row = -40; k < 200; ++k, row += 1 + (k * 7) % 5)
        keys.push_back({row, float((k * 37) % 23) - 11.5f, types[k % 4]});
    const int first = keys.front().row;
    const int last = keys.back().row;
    const double inf = std::numeric_limits<double>::infinity();

    std::vector<double> jumps;
    // The multiplier scatters the rows over the whole range in a fixed order, so a failure can be
    // repeated. They run from 10 rows before the first key to a little under 10 after the last,
    // with quarter fractions: -50, 477.25, 388.5 and so on.
    for (int i = 0; i < 300; ++i)
        jumps.push_back(first - 10 + (i * 7919) % (last - first + 20) + 0.25 * (i % 4));

    struct Case {
        const char* name;
        std::vector<double> rows;
    } cases[] = {
        {"forward in fractional steps", stepping(first - 5, last + 5, 0.43)},
        {"forward a whole row at a time", stepping(first - 2, last + 2, 1.0)},
        {"forward several keys at a time", stepping(first, last, 13.5)},
        {"backward in fractional steps", stepping(last + 5, first - 5, -0.37)},
        {"backward a whole row at a time", stepping(last + 2, first - 2, -1.0)},
        {"jumping about", jumps},
        {"from one end to the other and back",
         {double(last), double(first), double(last), last + 100.0, first - 100.0, double(first), last - 0.5}},
        {"out of range and not a number", {0.0, inf, -inf, 1e30, 0.0, std::nan(""), 3.5, -1e30, 5.0}},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both tracks have the same keys and differ only in their cursors: this one keeps its
        // cursor from row to row, the other loses it before each read.
        SyncTrack followed{"followed", keys};
        SyncTrack bisected{"bisected", keys};
        for (const double row : c.rows) {
            // Has to be done before every read, because the read itself stores a new cursor.
            bisected.cursor = INT_MIN; // no hint: bisect every time
            ASSERT_EQ(bitsOf(sync_track_value(&followed, row)), bitsOf(sync_track_value(&bisected, row)))
                << row;
            // False for NaN, the infinities and 1e30, whose conversion to int would be undefined.
            // For those rows only the values are compared.
            if (std::abs(row) < 1e9) { // a row the test can convert as the track does
                const int irow = int(std::floor(row));
                // The floor search must agree with the scan, and the cursor left behind must be
                // that same index, -1 before the first key included.
                ASSERT_EQ(sync_key_floor(&followed, irow), floorByScan(keys, irow)) << row;
                ASSERT_EQ(followed.cursor, floorByScan(keys, irow)) << row;
            }
        }
    }
}

// The cursor is only a hint: keys replaced under it (an edit, a reload) never
// lead it astray, nor out of the keys.
TEST(SyncTrackCursor, ReplacedKeysAreFollowedAtOnce)
{
    // Each value equals its row, so the result at row 25 shows directly whether the right segment
    // was used. The cursor then rests on index 2, the key at row 20.
    SyncTrack track{"edited",
                    {{0, 0, SYNC_KEY_LINEAR},
                     {10, 10, SYNC_KEY_LINEAR},
                     {20, 20, SYNC_KEY_LINEAR},
                     {30, 30, SYNC_KEY_STEP}}};
    EXPECT_EQ(sync_track_value(&track, 25.0), 25.0f);
    EXPECT_EQ(track.cursor, 2);

    // Assigning keys does not touch the cursor, so it still says 2 for a list of one key. The next
    // read has to notice this before it uses the cursor as an index.
    track.keys = {{0, 100, SYNC_KEY_STEP}}; // fewer keys than the cursor's index
    EXPECT_EQ(sync_track_value(&track, 25.0), 100.0f);
    EXPECT_EQ(track.cursor, 0);

    track.keys = {{24, 0, SYNC_KEY_LINEAR}, {26, 2, SYNC_KEY_LINEAR}}; // the cursor's key moved
    EXPECT_EQ(sync_track_value(&track, 25.5), 1.5f);
    // With the keys gone a cursor has nothing to point at, and the value is 0 as for a track that
    // never had keys.
    track.keys.clear();
    EXPECT_EQ(sync_track_value(&track, 25.5), 0.0f);
    track.keys = {{30, 4, SYNC_KEY_STEP}, {40, 5, SYNC_KEY_STEP}};
    EXPECT_EQ(sync_track_value(&track, 25.5), 4.0f); // before the first key
    EXPECT_EQ(track.cursor, -1);
}

TEST(SyncTrackFile, SaveAndLoadKeepEveryFieldAndSignExtendTheType)
{
    TempDir dir;
    // The fields are chosen to show losses: a negative row, a row that needs three bytes, a large
    // value and a negative zero.
    std::vector<SyncKey> keys = {{-5, -1.25f, SYNC_KEY_STEP},
                                 {0, 0.5f, SYNC_KEY_LINEAR},
                                 {7, 3e8f, SYNC_KEY_SMOOTH},
                                 {1000000, -0.0f, SYNC_KEY_RAMP}};
    TestTrack source(keys);
    const std::string path = dir.str("t.track");
    ASSERT_EQ(sync_save_track_file(&source.track, path.c_str()), 0);

    SyncTrack loaded;
    ASSERT_EQ(sync_load_track_file(&loaded, path.c_str()), SYNC_LOAD_OK);
    ASSERT_EQ(loaded.keys.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(loaded.keys[k].row, keys[k].row);
        // Compared as bytes, since == would accept 0.0 in place of the -0.0 that was saved.
        EXPECT_EQ(std::memcmp(&loaded.keys[k].value, &keys[k].value, 4), 0);
        EXPECT_EQ(loaded.keys[k].type, keys[k].type);
    }

    // The type byte is signed: 0xFF reads as -1.
    dir.write("neg.track", fileBytes({{0, 1, -1}}));
    SyncTrack neg;
    ASSERT_EQ(sync_load_track_file(&neg, dir.str("neg.track").c_str()), SYNC_LOAD_OK);
    ASSERT_EQ(neg.keys.size(), 1u);
    // Read as unsigned the type would be 255. That -1 is no known interpolation does not stop the
    // file from loading.
    EXPECT_EQ(neg.keys[0].type, -1);

    // Saving returns 1 on failure, and it does not make missing directories.
    EXPECT_EQ(sync_save_track_file(&source.track, dir.str("no/such/dir/t.track").c_str()), 1);
}

TEST(SyncTrackFile, MalformedFilesAreRejectedWithAWarningNamingTheFile)
{
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    // A valid file of 22 bytes, from which some of the broken ones are made by cutting or adding a
    // single byte.
    const std::string twoKeys = fileBytes({{0, 0, 1}, {4, 1, 1}});
    // Each file breaks one rule, so the reason in the warning is fixed. The cut count is given its
    // length explicitly, because its zero bytes would end a C string. For the huge count, INT_MAX
    // keys of 9 bytes need more than 32 bits, so the size check must not wrap round and take the
    // file as long enough.
    const std::vector<Case> cases = {
        {"empty file", "", "too short"},
        {"count cut short", std::string("\x01\x00\x00", 3), "too short"},
        {"key cut short", twoKeys.substr(0, twoKeys.size() - 1), "shorter than its key count"},
        {"count larger than the keys", fileBytes(3, {{0, 0, 1}, {4, 1, 1}}), "shorter than its key count"},
        {"huge count", fileBytes(INT_MAX, {{0, 0, 1}}), "shorter than its key count"},
        {"trailing bytes", twoKeys + "x", "longer than its key count"},
        {"negative count", fileBytes(-1, {}), "negative key count"},
        {"rows descending", fileBytes({{4, 0, 1}, {0, 1, 1}}), "not strictly ascending"},
        {"rows repeated", fileBytes({{0, 0, 1}, {4, 1, 1}, {4, 2, 1}}), "not strictly ascending"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        dir.write("bad.track", c.bytes);
        const std::string path = dir.str("bad.track");
        // Keys from an earlier file are dropped too.
        SyncTrack track{"bad", {{0, 5, SYNC_KEY_STEP}}};
        ::testing::internal::CaptureStderr();
        // The track starts with a step key of value 5. If a failed load left it there, the read at
        // row 2 below would give 5 and not 0.
        const int result = sync_load_track_file(&track, path.c_str());
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, SYNC_LOAD_INVALID) << c.what;
        EXPECT_TRUE(track.keys.empty()) << c.what;
        EXPECT_EQ(sync_track_value(&track, 2.0), 0.0f) << c.what;
        EXPECT_THAT(err, HasSubstr("WARNING: Invalid sync track file " + path)) << c.what;
        EXPECT_THAT(err, HasSubstr(c.reason)) << c.what;
    }
}

TEST(SyncTrackFile, BadKeyTypeLoadsAndOnlyItsSegmentIsZero)
{
    TempDir dir;
    // Type 9 is unknown, and both the first and the last key have it.
    dir.write("t.track", fileBytes({{0, 2, 9}, {8, 4, SYNC_KEY_LINEAR}, {16, 8, 9}}));
    SyncTrack track{"t", {}};
    ASSERT_EQ(sync_load_track_file(&track, dir.str("t.track").c_str()), SYNC_LOAD_OK);
    ::testing::internal::CaptureStderr();
    // The first segment takes its type from the bad key and gives 0. The second is linear from 4
    // to 8, so 6 halfway. After row 16 the last key is held at 8, since no segment begins there
    // and its type is not needed.
    EXPECT_EQ(sync_track_value(&track, 4.0), 0.0f);
    EXPECT_FLOAT_EQ(sync_track_value(&track, 12.0), 6.0f);
    EXPECT_FLOAT_EQ(sync_track_value(&track, 20.0), 8.0f);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("invalid type 9"));
}

TEST(SyncTrackFile, MissingFileIsSilentAndNZeroIsEmpty)
{
    TempDir dir;
    SyncTrack track;
    ::testing::internal::CaptureStderr();
    // A missing file has a result of its own and prints nothing, unlike a malformed one: a track
    // without a file yet is an ordinary case.
    EXPECT_EQ(sync_load_track_file(&track, dir.str("none.track").c_str()), SYNC_LOAD_NO_FILE);
    // Just the four bytes of a zero count. This is a valid file, so it loads with SYNC_LOAD_OK and
    // without a warning.
    dir.write("zero.track", fileBytes({}));
    EXPECT_EQ(sync_load_track_file(&track, dir.str("zero.track").c_str()), SYNC_LOAD_OK);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(track.keys.empty());
    EXPECT_EQ(sync_track_value(&track, 3.0), 0.0f);
}

TEST(SyncSource, TracksAreCreatedOnceInOrderAndReadOnce)
{
    TempDir dir;
    const std::string base = dir.str("trak");
    // The base is the start of a file name, not a directory: the track fade is read from
    // trak_fade.track. Opening does not need a file to be there.
    SourcePtr source(sync_open_source(base.c_str()));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->base, base);

    dir.write("trak_fade.track", fileBytes({{0, 0, SYNC_KEY_LINEAR}, {10, 1, SYNC_KEY_LINEAR}}));
    // The file was written after the source was opened, so it is this first request that reads it.
    SyncTrack* fade = sync_track_for_name(source.get(), "fade");
    // A name without a file still gets a track, an empty one, so a caller can read values from it
    // as from others.
    SyncTrack* missing = sync_track_for_name(source.get(), "missing");
    ASSERT_TRUE(fade && missing);
    EXPECT_FLOAT_EQ(sync_track_value(fade, 5.0), 0.5f);
    EXPECT_TRUE(missing->keys.empty());

    // Files written after the first request are not read again.
    dir.write("trak_fade.track", fileBytes({{0, 7, SYNC_KEY_STEP}}));
    dir.write("trak_missing.track", fileBytes({{0, 7, SYNC_KEY_STEP}}));
    // The same pointer comes back although tracks were added since, and the value below is still
    // that of the old file. Callers may keep the pointer while the source is open.
    EXPECT_EQ(sync_track_for_name(source.get(), "fade"), fade);
    EXPECT_EQ(sync_track_for_name(source.get(), "missing"), missing);
    EXPECT_FLOAT_EQ(sync_track_value(fade, 5.0), 0.5f);
    EXPECT_TRUE(missing->keys.empty());

    // Names are compared byte-wise: no case folding.
    SyncTrack* upper = sync_track_for_name(source.get(), "Fade");
    EXPECT_NE(upper, fade);
    // Tracks are listed in the order of their first request, and a name that merely begins another
    // one, like "fad", is not found.
    ASSERT_EQ(source->list.tracks.size(), 3u);
    EXPECT_EQ(source->list.tracks[2]->name, "Fade");
    EXPECT_EQ(sync_find_track(&source->list, "fade"), 0);
    EXPECT_EQ(sync_find_track(&source->list, "missing"), 1);
    EXPECT_EQ(sync_find_track(&source->list, "Fade"), 2);
    EXPECT_EQ(sync_find_track(&source->list, "fad"), -1);
}

TEST(SyncSource, AddingAnExistingNameKeepsOneTrack)
{
    SourcePtr source(sync_open_source("x"));
    EXPECT_EQ(sync_add_track(&source->list, "a"), 0);
    EXPECT_EQ(sync_add_track(&source->list, "b"), 1);
    ::testing::internal::CaptureStderr();
    // Adding a known name breaks a condition that is printed to stderr, but the program goes on:
    // the index of the track already there is returned and the list does not grow.
    EXPECT_EQ(sync_add_track(&source->list, "a"), 0);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("sync_find_track(d, name) < 0"));
    EXPECT_EQ(source->list.tracks.size(), 2u);
}

TEST(SyncSource, PathsLongerThanTheBufferAreRejected)
{
    TempDir dir;
    const std::string base = dir.str("trak");
    SourcePtr source(sync_open_source(base.c_str()));
    // base + "_" + name + ".track" may take 259 characters.
    const size_t longest = 259 - base.size() - 7;
    // The 7 characters taken off above are the "_" and the 6 of ".track". With a base of 40
    // characters the longest name would have 212.
    const std::string fits(longest, 'n');
    const std::string tooLong(longest + 1, 'n');
    // A real file at the longest path. Reading 3 from it shows that the path was used in full and
    // not cut by a character.
    dir.write("trak_" + fits + ".track", fileBytes({{0, 3, SYNC_KEY_STEP}}));

    ::testing::internal::CaptureStderr();
    SyncTrack* ok = sync_track_for_name(source.get(), fits.c_str());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FLOAT_EQ(sync_track_value(ok, 1.0), 3.0f);

    ::testing::internal::CaptureStderr();
    // A name that is one character too long still gives a track and not null, only without keys.
    // The warning below must show the full path, not a shortened one.
    SyncTrack* rejected = sync_track_for_name(source.get(), tooLong.c_str());
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(rejected);
    EXPECT_TRUE(rejected->keys.empty());
    EXPECT_THAT(err, HasSubstr("WARNING: Sync track file " + base + "_" + tooLong + ".track"));
    EXPECT_THAT(err, HasSubstr("longer than 259"));
}

TEST(SyncSource, TheEngineBaseReadsDataSyncTrak)
{
    SourcePtr source(sync_open_source("data/sync/trak"));
    EXPECT_EQ(sync_track_path(source.get(), "cam_x"), "data/sync/trak_cam_x.track");
    // Called directly, because a unique_ptr does not run its deleter for a null pointer and so
    // would not test this.
    sync_close_source(nullptr);
}
