// tracktool: the key-list text form and the command-line round trip.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/system.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "track/track.h"
#include "track/track_text.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Gives back the result of the shell command, which the tests compare with the tool's exit status.
// The shell splits the arguments at blanks, so each path must be free of them. Each run overwrites
// errPath, so its messages have to be read before the next run.
int runTool(const std::string& arguments, const std::string& errPath)
{
    const std::string command = std::string(braskTracktool()) + " " + arguments + " 2>" + errPath;
    return runShellCommand(command);
}

} // namespace

TEST(TrackText, ParsesKeysCommentsAndBlankLines)
{
    // One text mixes the accepted layouts: leading blanks, a tab between fields, a comment after a
    // key, a "\r\n" ending, a number without a leading zero and a last line without a line ending.
    const TrackText parsed = parseTrackText(
        "# header\n\n  0 0 step  # trailing\n4\t-1.5e1 linear\n8 2 smooth\r\n12 .5 ramp", "keys.txt");
    ASSERT_TRUE(parsed.errors.empty()) << parsed.errors.front();
    // Stops the test here if keys are missing, because the lines below index up to keys[3].
    ASSERT_EQ(parsed.keys.size(), 4u);
    EXPECT_EQ(parsed.keys[1].row, 4);
    EXPECT_EQ(parsed.keys[1].value, -15.0f);
    EXPECT_EQ(parsed.keys[3].value, 0.5f);
    EXPECT_EQ(parsed.keys[0].type, SYNC_KEY_STEP);
    EXPECT_EQ(parsed.keys[1].type, SYNC_KEY_LINEAR);
    EXPECT_EQ(parsed.keys[2].type, SYNC_KEY_SMOOTH);
    EXPECT_EQ(parsed.keys[3].type, SYNC_KEY_RAMP);
}

TEST(TrackText, MalformedLinesNameFileAndLine)
{
    struct Case {
        const char* line;
        const char* message;
    };
    // Several entries sit just past a rule: 3000000000 is above the 32-bit maximum of 2147483647,
    // 1e99 is beyond the largest float of about 3.4e38, and a row equal to the one before it is
    // refused like a smaller one.
    const Case cases[] = {
        {"4 1", "found 2 fields"},
        {"4 1 linear extra", "found 4 fields"},
        {"four 1 linear", "row 'four' is not a 32-bit integer"},
        {"4.5 1 linear", "row '4.5' is not a 32-bit integer"},
        {"3000000000 1 linear", "row '3000000000' is not a 32-bit integer"},
        {"4 one linear", "value 'one' is not a finite number"},
        {"4 1x linear", "value '1x' is not a finite number"},
        {"4 inf linear", "value 'inf' is not a finite number"},
        {"4 1e99 linear", "value '1e99' is not a finite number"},
        {"4 1 Linear", "unknown interpolation 'Linear'"},
        {"4 1 cubic", "unknown interpolation 'cubic' (use step, linear, smooth or ramp)"},
        {"2 1 linear", "row 2 does not come after row 2 of line 2"},
        {"1 1 linear", "row 1 does not come after row 2 of line 2"},
    };
    for (const Case& c : cases) {
        // The tested line is always the fourth, after a comment, a good key on row 2 and a blank
        // line. That shows that comments and blank lines count in the reported number, and gives
        // the two row-order cases a key to clash with.
        const TrackText parsed = parseTrackText(std::string("# keys\n2 0 step\n\n") + c.line + "\n", "a.txt");
        ASSERT_EQ(parsed.errors.size(), 1u) << c.line;
        EXPECT_THAT(parsed.errors[0], HasSubstr("a.txt:4: ")) << c.line;
        EXPECT_THAT(parsed.errors[0], HasSubstr(c.message)) << c.line;
        EXPECT_EQ(parsed.keys.size(), 1u) << c.line;
    }
}

TEST(TrackText, TinyValuesReadAsTheNearestFloatAndComeBackFromTheirText)
{
    // Subnormal floats (strtof flags them with ERANGE) and an underflow to zero.
    const TrackText parsed =
        parseTrackText("0 0x1p-149 step\n1 1e-45 step\n2 -1.17549421e-38 linear\n3 1e-50 ramp\n", "tiny.txt");
    ASSERT_TRUE(parsed.errors.empty()) << parsed.errors.front();
    ASSERT_EQ(parsed.keys.size(), 4u);
    EXPECT_EQ(parsed.keys[0].value, 0x1p-149f);
    // Floats this small are multiples of 2 to the -149th, about 1.4e-45. 1e-45 is nearer to one
    // such step than to zero, so it reads as the same float as the line before.
    EXPECT_EQ(parsed.keys[1].value, 0x1p-149f);
    EXPECT_EQ(parsed.keys[2].value, -1.17549421e-38f);
    // 1e-50 is far below half the smallest step and rounds to zero. That is accepted, unlike 1e99,
    // which has no finite float.
    EXPECT_EQ(parsed.keys[3].value, 0.0f);

    const TrackText again = parseTrackText(formatTrackText(parsed.keys), "again.txt");
    ASSERT_TRUE(again.errors.empty()) << again.errors.front();
    ASSERT_EQ(again.keys.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(again.keys[i].value, parsed.keys[i].value) << i;
}

TEST(TrackText, EveryMalformedLineIsReported)
{
    const TrackText parsed = parseTrackText("0 0 step\nbad\n4 1 linear\n8 x ramp\n", "k.txt");
    EXPECT_THAT(parsed.errors, ElementsAre(HasSubstr("k.txt:2:"), HasSubstr("k.txt:4:")));
}

TEST(TrackTool, RoundTripsAllFourInterpolations)
{
    TempDir dir;
    // Must be written exactly as the tool writes a new list, with the heading, single tabs and
    // shortest values, because the dump below is compared with it byte for byte. The -0 shows that
    // the sign of zero survives.
    const std::string text = "# row\tvalue\tinterpolation\n"
                             "-16\t-2.5\tstep\n"
                             "0\t0.1\tlinear\n"
                             "8\t1\tsmooth\n"
                             "24\t3.1415927\tramp\n"
                             "40\t-0\tlinear\n";
    dir.write("in.txt", text);
    const std::string err = dir.str("err.txt");

    ASSERT_EQ(runTool("compile " + dir.str("in.txt") + " " + dir.str("out.track"), err), 0) << readAll(err);
    // A count of 4 bytes and 9 bytes for each of the five keys: 4 + 45 = 49.
    EXPECT_EQ(readAll(dir.str("out.track")).size(), 4u + 9u * 5u);

    // The engine reads what the tool wrote.
    SyncTrack track;
    ASSERT_EQ(sync_load_track_file(&track, dir.str("out.track").c_str()), SYNC_LOAD_OK);
    ASSERT_EQ(track.keys.size(), 5u);
    EXPECT_EQ(track.keys[0].type, SYNC_KEY_STEP);
    EXPECT_EQ(track.keys[3].type, SYNC_KEY_RAMP);
    // Row 4 is halfway along the linear stretch from 0.1 at row 0 to 1 at row 8: 0.1 + 0.5 * 0.9 =
    // 0.55. Row -1 still lies in the step that began at row -16, so it holds -2.5.
    EXPECT_FLOAT_EQ(sync_track_value(&track, 4.0), 0.55f);
    EXPECT_FLOAT_EQ(sync_track_value(&track, -1.0), -2.5f);

    // back.txt does not exist yet, so the dump writes a complete new list instead of merging into
    // one.
    ASSERT_EQ(runTool("dump " + dir.str("out.track") + " " + dir.str("back.txt"), err), 0) << readAll(err);
    EXPECT_EQ(readAll(dir.str("back.txt")), text);

    ASSERT_EQ(runTool("compile " + dir.str("back.txt") + " " + dir.str("again.track"), err), 0);
    EXPECT_EQ(readAll(dir.str("again.track")), readAll(dir.str("out.track")));
}

// Bad input gives status 1 and a bad command line gives 2, so scripts can tell them apart.
TEST(TrackTool, ReportsErrorsAndWritesNothing)
{
    TempDir dir;
    const std::string err = dir.str("err.txt");
    dir.write("bad.txt", "0 0 linear\n4 1 wobble\n");
    EXPECT_EQ(runTool("compile " + dir.str("bad.txt") + " " + dir.str("out.track"), err), 1);
    EXPECT_THAT(readAll(err), HasSubstr(dir.str("bad.txt") + ":2: unknown interpolation 'wobble'"));
    EXPECT_FALSE(std::filesystem::exists(dir.str("out.track")));

    // The explicit length is needed because the string would otherwise end at the first zero byte.
    // The file then holds a key count and none of the keys it promises.
    dir.write("short.track", std::string("\x02\x00\x00\x00", 4));
    EXPECT_EQ(runTool("dump " + dir.str("short.track"), err), 1);
    EXPECT_THAT(readAll(err), HasSubstr("not a valid track file: shorter than its key count says"));

    EXPECT_EQ(runTool("frobnicate", err), 2);
    EXPECT_THAT(readAll(err), HasSubstr("Usage:"));
}

TEST(TrackTool, DumpIntoAnExistingKeyListChangesOnlyTheKeysThatDiffer)
{
    TempDir dir;
    const std::string err = dir.str("err.txt");
    dir.write("new.txt", "0 1 step\n8 2.5 linear\n");
    ASSERT_EQ(runTool("compile " + dir.str("new.txt") + " " + dir.str("t.track"), err), 0) << readAll(err);
    // Row 0 agrees with the track, so its line must not change. On row 8 the value 2 becomes 2.5
    // and takes up two of the blanks after it, which leaves "linear" in its column.
    dir.write("mine.txt", "# mine\n0    1    step    # start\n8    2    linear\n\n# end\n");
    ASSERT_EQ(runTool("dump " + dir.str("t.track") + " " + dir.str("mine.txt"), err), 0) << readAll(err);
    EXPECT_EQ(readAll(dir.str("mine.txt")), "# mine\n0    1    step    # start\n8    2.5  linear\n\n# end\n");

    // Not a key list: left alone.
    dir.write("bad.txt", "0 1 stop\n");
    EXPECT_EQ(runTool("dump " + dir.str("t.track") + " " + dir.str("bad.txt"), err), 1);
    EXPECT_THAT(readAll(err), HasSubstr("bad.txt:1: unknown interpolation 'stop'"));
    EXPECT_EQ(readAll(dir.str("bad.txt")), "0 1 stop\n");
}

TEST(TrackTool, ARecoveryFileIsNoKeyList)
{
    TempDir dir;
    const std::string err = dir.str("err.txt");
    // The headings of a recovery file start with '#', so with a single track the rest reads as a
    // valid key list. Only the separate check for recovery text makes compile refuse it.
    dir.write("unsaved.txt", "# brask recovery file: unsaved sync track edits, one key list per track.\n"
                             "\n# track p_fade (data/sync/trak_p_fade.track)\n0\t1\tstep\n");
    EXPECT_EQ(runTool("compile " + dir.str("unsaved.txt") + " " + dir.str("out.track"), err), 1);
    EXPECT_THAT(readAll(err), HasSubstr("is a recovery file of unsaved editor edits, not a key list"));
    EXPECT_FALSE(std::filesystem::exists(dir.str("out.track")));
}
