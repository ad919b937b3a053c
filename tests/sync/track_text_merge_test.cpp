// Saving a key list the author wrote: only the lines of changed keys change,
// values in their shortest exact form, comments and layout kept byte for byte.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_paths.h"
#include "sync/recovery.h"
#include "sync/track.h"
#include "sync/track_text.h"

namespace {

using ::testing::HasSubstr;
using Keys = std::vector<SyncKey>;

// One-letter names for the interpolation constants keep each key in the tables below short enough
// to read as row, value, type.
constexpr int S = SYNC_KEY_STEP;
constexpr int L = SYNC_KEY_LINEAR;
constexpr int M = SYNC_KEY_SMOOTH;
constexpr int R = SYNC_KEY_RAMP;

// A key list as authors write them: a heading, aligned columns, notes on keys.
const std::string kCommented = "# Fade to black: 1 black, 0 full picture.\n"
                               "0       1        smooth    # opening\n"
                               "48      0        step\n"
                               "\n"
                               "# the end\n"
                               "2688    0        smooth    # the last chord\n"
                               "2744    1        step      # black as the chord dies\n";
// The keys that kCommented spells out, row for row. The two must be edited together: the case
// where nothing changed expects the merge to give kCommented back byte for byte, and the edited
// lists are derived from these keys.
const Keys kCommentedKeys = {{0, 1.0f, M}, {48, 0.0f, S}, {2688, 0.0f, M}, {2744, 1.0f, S}};

// Gives a copy of the list with one key put in, so the shared kCommentedKeys stays as it is. A key
// on an existing row takes that key's place: {48, 0.5f, S} leaves four keys. Another row makes the
// list longer: {96, 0.25f, L} gives five, with 96 between 48 and 2688.
Keys with(Keys keys, const SyncKey& key)
{
    for (SyncKey& k : keys)
        if (k.row == key.row) {
            k = key;
            return keys;
        }
    // Appending alone would leave a row such as -8 or 96 at the end, and a key list must have
    // strictly ascending rows. Sorting puts -8 before 0.
    keys.push_back(key);
    std::sort(keys.begin(), keys.end(), [](const SyncKey& a, const SyncKey& b) { return a.row < b.row; });
    return keys;
}

// Also works on a copy. A row that no key has leaves the list as it was.
Keys without(Keys keys, int row)
{
    std::erase_if(keys, [row](const SyncKey& k) { return k.row == row; });
    return keys;
}

// Compares values by their bytes, because == calls 0.0f and -0.0f equal and would miss a lost
// sign. Giving both end iterators makes lists of different lengths unequal instead of reading past
// the shorter one.
bool sameBits(const Keys& a, const Keys& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const SyncKey& x, const SyncKey& y) {
        return x.row == y.row && x.type == y.type && std::memcmp(&x.value, &y.value, sizeof x.value) == 0;
    });
}

// Splits at '\n' and drops it, while a '\r' stays part of its line. A missing line ending at the
// end of the text makes no difference: "a" and "a\n" both give one line, and an empty text gives
// none.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Lines of `after` that are not in `before` and the other way round, by a
// longest common subsequence: what a diff shows.
size_t changedLines(const std::string& before, const std::string& after)
{
    const std::vector<std::string> a = lines(before), b = lines(after);
    // common[i][j] is the length of the longest common subsequence of a from line i on and b from
    // line j on. The extra row and column stay zero and stand for the empty rest of either text.
    std::vector<std::vector<size_t>> common(a.size() + 1, std::vector<size_t>(b.size() + 1, 0));
    // Runs backwards because each cell needs its neighbours at i + 1 and j + 1 first. Testing
    // before the decrement ends the loop at zero without the unsigned index wrapping into the
    // body.
    for (size_t i = a.size(); i-- > 0;)
        for (size_t j = b.size(); j-- > 0;)
            common[i][j] = a[i] == b[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
    // Lines outside the common part count once for each side they are on. One replaced line of
    // seven gives 7 + 7 - 2 * 6 = 2, and one added line gives 7 + 8 - 2 * 7 = 1.
    return a.size() + b.size() - 2 * common[0][0];
}

// Binary mode keeps "\r\n" as it is on disk, so the text can be compared byte for byte. A file
// that does not open reads as an empty string.
std::string readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

// Each case merges a full key list into a text, compares the result byte for byte, then parses it
// again. The second check ties the expected text to the keys, so a table entry with a wrong value
// fails even if the merge agrees with it.
TEST(MergeTrackText, ChangesOnlyTheLinesOfChangedKeys)
{
    // The keys field is the complete list wanted after the merge, not a list of edits: a row in
    // the text that keys lacks is a deletion, and a row that only keys has is a new line.
    struct Case {
        const char* what;
        std::string text;
        Keys keys;
        std::string expected;
    };
    const std::string tabs = "# row\tvalue\tinterpolation\n0\t1\tstep\n16\t0.5\tlinear\n";
    // The value column of kCommented is nine characters wide, "0" and eight blanks. "0.5"
    // therefore gets six blanks and the word after it does not move, while "-0.12345679" has
    // eleven characters and pushes the word along behind a single blank.
    const Case cases[] = {
        {"nothing changed: every byte stays", kCommented, kCommentedKeys, kCommented},
        {"a value: the columns after it stay where they were", kCommented, with(kCommentedKeys, {48, 0.5f, S}),
         "# Fade to black: 1 black, 0 full picture.\n"
         "0       1        smooth    # opening\n"
         "48      0.5      step\n"
         "\n"
         "# the end\n"
         "2688    0        smooth    # the last chord\n"
         "2744    1        step      # black as the chord dies\n"},
        {"a value on a line with a comment: the comment stays, in its column", kCommented,
         with(kCommentedKeys, {0, 0.75f, M}),
         "# Fade to black: 1 black, 0 full picture.\n"
         "0       0.75     smooth    # opening\n"
         "48      0        step\n"
         "\n"
         "# the end\n"
         "2688    0        smooth    # the last chord\n"
         "2744    1        step      # black as the chord dies\n"},
        {"an interpolation", kCommented, with(kCommentedKeys, {2744, 1.0f, R}),
         "# Fade to black: 1 black, 0 full picture.\n"
         "0       1        smooth    # opening\n"
         "48      0        step\n"
         "\n"
         "# the end\n"
         "2688    0        smooth    # the last chord\n"
         "2744    1        ramp      # black as the chord dies\n"},
        {"a value longer than its column: one space after it", kCommented,
         with(kCommentedKeys, {48, -0.123456789f, L}),
         "# Fade to black: 1 black, 0 full picture.\n"
         "0       1        smooth    # opening\n"
         "48      -0.12345679 linear\n"
         "\n"
         "# the end\n"
         "2688    0        smooth    # the last chord\n"
         "2744    1        step      # black as the chord dies\n"},
        {"a new key in row order, laid out like the key above it", kCommented,
         with(kCommentedKeys, {96, 0.25f, L}),
         "# Fade to black: 1 black, 0 full picture.\n"
         "0       1        smooth    # opening\n"
         "48      0        step\n"
         "96      0.25     linear\n"
         "\n"
         "# the end\n"
         "2688    0        smooth    # the last chord\n"
         "2744    1        step      # black as the chord dies\n"},
        {"a new first key goes before the first key line", kCommented, with(kCommentedKeys, {-8, 1.0f, S}),
         "# Fade to black: 1 black, 0 full picture.\n"
         "-8      1        step\n"
         "0       1        smooth    # opening\n"
         "48      0        step\n"
         "\n"
         "# the end\n"
         "2688    0        smooth    # the last chord\n"
         "2744    1        step      # black as the chord dies\n"},
        {"a new last key", kCommented, with(kCommentedKeys, {2750, 0.5f, S}),
         "# Fade to black: 1 black, 0 full picture.\n"
         "0       1        smooth    # opening\n"
         "48      0        step\n"
         "\n"
         "# the end\n"
         "2688    0        smooth    # the last chord\n"
         "2744    1        step      # black as the chord dies\n"
         "2750    0.5      step\n"},
        {"a deleted key: its line goes", kCommented, without(kCommentedKeys, 48),
         "# Fade to black: 1 black, 0 full picture.\n"
         "0       1        smooth    # opening\n"
         "\n"
         "# the end\n"
         "2688    0        smooth    # the last chord\n"
         "2744    1        step      # black as the chord dies\n"},
        {"a deleted key with a note: the note stays", kCommented, without(kCommentedKeys, 2688),
         "# Fade to black: 1 black, 0 full picture.\n"
         "0       1        smooth    # opening\n"
         "48      0        step\n"
         "\n"
         "# the end\n"
         "# the last chord\n"
         "2744    1        step      # black as the chord dies\n"},
        {"values in their shortest exact form", tabs, {{0, 1.1f, S}, {16, 1.0f / 3.0f, L}, {32, 1e-7f, S}},
         "# row\tvalue\tinterpolation\n0\t1.1\tstep\n16\t0.33333334\tlinear\n32\t1e-07\tstep\n"},
        {"tabs stay tabs", tabs, with({{0, 1.0f, S}, {16, 0.5f, L}}, {8, 2.5f, M}),
         "# row\tvalue\tinterpolation\n0\t1\tstep\n8\t2.5\tsmooth\n16\t0.5\tlinear\n"},
        {"indentation and trailing blanks of untouched lines stay", "  0   1   step  \n\t8 2 linear\t# x\n",
         {{0, 1.0f, S}, {8, 3.0f, L}}, "  0   1   step  \n\t8 3 linear\t# x\n"},
        {"Windows line endings: kept, and used for new lines", "# k\r\n0   1   step\r\n",
         {{0, 2.0f, S}, {4, 1.0f, S}}, "# k\r\n0   2   step\r\n4   1   step\r\n"},
        {"no line ending at the end: one before the new line", "0 1 step", {{0, 1.0f, S}, {4, 0.0f, L}},
         "0 1 step\n4 0 linear\n"},
        {"no keys yet: new keys at the end, tab-separated", "# nothing yet\n", {{0, 1.0f, S}},
         "# nothing yet\n0\t1\tstep\n"},
        {"every key deleted: the comments stay", kCommented, {},
         "# Fade to black: 1 black, 0 full picture.\n"
         "# opening\n"
         "\n"
         "# the end\n"
         "# the last chord\n"
         "# black as the chord dies\n"},
        {"a value written as -0 and read as 0 is a change", "0 -0 step\n", {{0, 0.0f, S}}, "0 0 step\n"},
        {"the same float written another way is no change", "0 1.10 step # x\n", {{0, 1.1f, S}},
         "0 1.10 step # x\n"},
    };
    for (const Case& c : cases) {
        // The assertions below are the same lines for each case, so the trace is what tells which
        // case failed.
        SCOPED_TRACE(c.what);
        // The last argument only names the text in error messages; the text itself is passed in,
        // and no file of that name is needed here.
        const MergedTrackText merged = mergeTrackText(c.text, c.keys, "keys.txt");
        // The streamed part is evaluated only when the assertion fails, so front() is not called
        // on an empty list. A failure here leaves the whole test, and the later cases do not run.
        ASSERT_TRUE(merged.errors.empty()) << merged.errors.front();
        EXPECT_EQ(merged.text, c.expected);
        const TrackText back = parseTrackText(merged.text, "keys.txt");
        ASSERT_TRUE(back.errors.empty()) << back.errors.front();
        EXPECT_TRUE(sameBits(back.keys, c.keys)) << "the text holds exactly the keys";
    }
}

// One bad line stops the merge as a whole: the text comes back empty although the change to row 0
// was fine. Callers must look at errors before they write text anywhere.
TEST(MergeTrackText, AMalformedKeyListIsNotMerged)
{
    const MergedTrackText merged = mergeTrackText("0 1 step\n8 x linear\n", {{0, 2.0f, S}}, "bad.txt");
    EXPECT_TRUE(merged.text.empty());
    ASSERT_EQ(merged.errors.size(), 1u);
    EXPECT_THAT(merged.errors[0], HasSubstr("bad.txt:2: value 'x'"));
}

// Every key list of the demo: any one key's new value is a one-line diff, and a
// new key one added line.
TEST(MergeTrackText, OneKeyEditOfEachOfTheDemosKeyListsIsAOneLineDiff)
{
    // A fixed seed repeats the same numbers on each run. Directory order is unspecified, so the
    // key picked in a given file can still differ between machines.
    std::mt19937 random(7);
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(braskSourceDir()) / "data/sync/src")) {
        if (entry.path().extension() != ".txt")
            continue;
        ++files;
        SCOPED_TRACE(entry.path().string());
        const std::string text = readAll(entry.path());
        const TrackText parsed = parseTrackText(text, entry.path().string());
        ASSERT_TRUE(parsed.errors.empty());
        // The picks below need at least one key: random() % keys.size() would divide by zero, and
        // added.back() has no element in an empty list.
        ASSERT_FALSE(parsed.keys.empty());
        for (int trial = 0; trial < 5; ++trial) {
            // Starts again from the parsed keys in each trial. Edits that added up would change
            // several lines against text and break the count of two.
            Keys keys = parsed.keys;
            SyncKey& key = keys[random() % keys.size()];
            // Adds 0.1, 1.1, 2.1, 3.1 and 4.1 in turn, so no trial adds zero and leaves the text
            // unchanged.
            key.value += 0.1f + float(trial);
            const MergedTrackText merged = mergeTrackText(text, keys, "x");
            ASSERT_TRUE(merged.errors.empty());
            EXPECT_EQ(changedLines(text, merged.text), 2u) << "one line out, one in:\n" << merged.text;
            EXPECT_TRUE(sameBits(parseTrackText(merged.text, "x").keys, keys));
        }
        Keys added = parsed.keys;
        // One row after the last key keeps the rows ascending without a sort.
        added.push_back({added.back().row + 1, 0.5f, L});
        EXPECT_EQ(changedLines(text, mergeTrackText(text, added, "x").text), 1u);
    }
    // Without this count, a directory with no key lists in it would pass with nothing checked.
    EXPECT_GT(files, 10u);
}

TEST(FormatKeyValue, ShortestTextThatReadsBackBitForBit)
{
    struct Case {
        float value;
        const char* text;
    };
    // The last cases sit at limits. 0x1p-149f is the smallest positive float, about 1.4e-45, and
    // the single digit of "1e-45" is enough because no other float is nearer. 16777216 is 2 to the
    // 24th, written in full and not with an exponent.
    const Case cases[] = {{1.1f, "1.1"},   {0.0f, "0"},        {-0.0f, "-0"},         {0.1f, "0.1"},
                          {100.0f, "100"}, {1e-7f, "1e-07"},   {3.4e38f, "3.4e+38"},  {0.001f, "0.001"},
                          {-2.5f, "-2.5"}, {0x1p-149f, "1e-45"}, {16777216.0f, "16777216"}};
    for (const Case& c : cases)
        EXPECT_EQ(formatKeyValue(c.value), c.text);
    // Random bit patterns: the text reads back as the same float.
    std::mt19937 random(11);
    for (int i = 0; i < 100000; ++i) {
        const uint32_t bits = random();
        float value;
        // Copying the bytes is the defined way to view an integer's bits as a float; reading
        // through a cast pointer would break the aliasing rules.
        std::memcpy(&value, &bits, sizeof value);
        // About one pattern in 256 has all exponent bits set and is an infinity or a NaN, which a
        // key list cannot hold.
        if (!std::isfinite(value))
            continue;
        const std::string text = formatKeyValue(value);
        const float back = std::strtof(text.c_str(), nullptr);
        // Compares bytes so that a lost sign of zero counts as a failure too.
        ASSERT_EQ(std::memcmp(&back, &value, sizeof value), 0) << text;
        // Nine significant digits are enough for any float, so the longest form is a sign, nine
        // digits, a point and a four-character exponent: 1 + 9 + 1 + 4 = 15, as in
        // "-1.17549435e-38".
        ASSERT_LE(text.size(), 15u) << text;
    }
}

TEST(Recovery, TracksComeBackFromTheirTextAndErrorsNameTheirLines)
{
    // The three tracks cover several keys, no keys at all and a negative row with a tiny negative
    // value. The empty one must come back as a track without keys and not vanish.
    const std::vector<RecoveredTrack> tracks = {{"p_fade", {{0, 1.1f, M}, {48, 0.0f, S}}},
                                                {"cam_x", {}},
                                                {"light_y", {{-4, -1e-7f, R}}}};
    const std::string text = formatRecovery("/home/me/demo", tracks);
    EXPECT_TRUE(isRecoveryText(text));
    const RecoveryText back = parseRecovery(text, "r.txt");
    ASSERT_TRUE(back.errors.empty()) << back.errors.front();
    EXPECT_EQ(back.project, "/home/me/demo");
    // Must stop the test on a mismatch, since the loop indexes three tracks.
    ASSERT_EQ(back.tracks.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back.tracks[i].name, tracks[i].name);
        EXPECT_TRUE(sameBits(back.tracks[i].keys, tracks[i].keys)) << tracks[i].name;
    }

    // A damaged line: named by its line in the file.
    std::string damaged = text;
    // Relies on keys being written with single tabs between the fields. The check after it matters
    // because replace() throws when given npos.
    const size_t at = damaged.find("48\t0\tstep");
    ASSERT_NE(at, std::string::npos);
    // Nine is the length of "48\t0\tstep", with each tab as one character.
    damaged.replace(at, 9, "48\tzero\tstep");
    // Line numbers start at 1, so the line is one more than the number of line endings before the
    // damage. Counting them keeps the test independent of how many heading lines the format has.
    const size_t line = 1 + static_cast<size_t>(std::count(damaged.begin(), damaged.begin() + long(at), '\n'));
    const RecoveryText bad = parseRecovery(damaged, "r.txt");
    ASSERT_EQ(bad.errors.size(), 1u);
    EXPECT_THAT(bad.errors[0], HasSubstr("r.txt:" + std::to_string(line) + ": value 'zero'"));

    EXPECT_FALSE(parseRecovery("0 1 step\n", "k.txt").errors.empty()) << "a key list is no recovery file";
}
