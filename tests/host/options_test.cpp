#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/options.h"
#include "support/temp_dir.h"

namespace {

CommandLine parse(std::vector<std::string> args)
{
    args.insert(args.begin(), "brask");
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    return parseCommandLine(static_cast<int>(argv.size()), argv.data());
}

std::vector<std::string> tclArgs(std::vector<std::string> rest)
{
    rest.insert(rest.begin(), "brask");
    return rest;
}

} // namespace

TEST(Options, NoArgumentsPlaysWithDefaults)
{
    const CommandLine line = parse({});
    EXPECT_EQ(line.error, "");
    EXPECT_EQ(line.tclArguments, tclArgs({}));
    EXPECT_EQ(line.options.exportPath, "");
    EXPECT_EQ(line.options.fps, 60);
    EXPECT_EQ(line.options.width, 1920);
    EXPECT_EQ(line.options.height, 1080);
    EXPECT_EQ(line.options.from, 0.0);
    EXPECT_LT(line.options.to, 0.0);
    EXPECT_EQ(line.options.firstFrame, 0);
    EXPECT_EQ(line.options.endFrame, -1);
    EXPECT_FALSE(line.options.edit);
    EXPECT_FALSE(line.options.help);
}

TEST(Options, ReadsEveryOptionInBothForms)
{
    const CommandLine line = parse({"--export", "out.mkv", "--fps=24", "--size", "320x180", "--from=1.5",
                                    "--to", "4.25", "--frames", "3:9", "--edit"});
    ASSERT_EQ(line.error, "");
    EXPECT_EQ(line.options.exportPath, "out.mkv");
    EXPECT_EQ(line.options.fps, 24);
    EXPECT_EQ(line.options.width, 320);
    EXPECT_EQ(line.options.height, 180);
    EXPECT_EQ(line.options.from, 1.5);
    EXPECT_EQ(line.options.to, 4.25);
    EXPECT_EQ(line.options.firstFrame, 3);
    EXPECT_EQ(line.options.endFrame, 9);
    EXPECT_TRUE(line.options.edit);
    EXPECT_EQ(line.tclArguments, tclArgs({}));
}

// Tcl's main loop runs a script named by the first argument; the engine's
// options before it are taken away and everything from it on stays.
TEST(Options, EverythingFromTheFirstOtherArgumentGoesToTcl)
{
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> tcl;
        bool edit;
    };
    const Case cases[] = {
        {{"script.test"}, {"script.test"}, false},
        {{"--edit", "script.test", "--edit", "x"}, {"script.test", "--edit", "x"}, true},
        {{"--", "--edit"}, {"--edit"}, false},
        {{"-encoding", "utf-8", "s.tcl"}, {"-encoding", "utf-8", "s.tcl"}, false},
        {{"--fps", "30", "s.tcl", "--bogus"}, {"s.tcl", "--bogus"}, false},
    };
    for (const Case& c : cases) {
        const CommandLine line = parse(c.args);
        EXPECT_EQ(line.error, "") << c.args.front();
        EXPECT_EQ(line.tclArguments, tclArgs(c.tcl)) << c.args.front();
        EXPECT_EQ(line.options.edit, c.edit) << c.args.front();
    }
}

TEST(Options, HelpIsAnOption)
{
    EXPECT_TRUE(parse({"--help"}).options.help);
    EXPECT_TRUE(parse({"-h"}).options.help);
}

TEST(Options, RefusesBadCommandLinesNamingTheFault)
{
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"--export"}, "--export needs a value"},
        {{"--export="}, "--export needs a file name"},
        {{"--export", "out.avi"},
         "--export 'out.avi': the name must end in .mp4, .mkv, .wav or / (or name a directory)"},
        {{"--fps", "0"}, "--fps '0': a whole number of frames per second from 1 to 1000"},
        {{"--fps", "29.97"}, "--fps '29.97': a whole number of frames per second from 1 to 1000"},
        {{"--fps", "1001"}, "--fps '1001': a whole number of frames per second from 1 to 1000"},
        {{"--size", "1280"}, "--size '1280': WIDTHxHEIGHT in pixels, each from 2 to 16384"},
        {{"--size", "1280x"}, "--size '1280x': WIDTHxHEIGHT in pixels, each from 2 to 16384"},
        {{"--size", "0x720"}, "--size '0x720': WIDTHxHEIGHT in pixels, each from 2 to 16384"},
        {{"--size", "-2x720"}, "--size '-2x720': WIDTHxHEIGHT in pixels, each from 2 to 16384"},
        {{"--size", "20000x720"}, "--size '20000x720': WIDTHxHEIGHT in pixels, each from 2 to 16384"},
        {{"--export", "a.mp4", "--size", "161x90"}, "--size 161x90: video needs an even width and height"},
        {{"--from", "-1"}, "--from '-1': a time in seconds, 0 or more"},
        {{"--from", "nan"}, "--from 'nan': a time in seconds, 0 or more"},
        {{"--to", "soon"}, "--to 'soon': a time in seconds, 0 or more"},
        {{"--from", "5", "--to", "2"}, "--to (2.000000) must be after --from (5.000000)"},
        {{"--from", "2", "--to", "2"}, "--to (2.000000) must be after --from (2.000000)"},
        {{"--frames", "5"}, "--frames '5': FIRST:END, frame numbers with 0 <= FIRST < END"},
        {{"--frames", "5:5"}, "--frames '5:5': FIRST:END, frame numbers with 0 <= FIRST < END"},
        {{"--frames", "-1:5"}, "--frames '-1:5': FIRST:END, frame numbers with 0 <= FIRST < END"},
        // Beyond the frames of any timeline (an int): refused here, not by the script binding.
        {{"--frames", "3000000000:3000000001"},
         "--frames '3000000000:3000000001': END must be at most 2147483647, the most frames a timeline has"},
        {{"--frames", "0:2147483648"},
         "--frames '0:2147483648': END must be at most 2147483647, the most frames a timeline has"},
        {{"--frames", "0:99999999999999999999"},
         "--frames '0:99999999999999999999': FIRST:END, frame numbers with 0 <= FIRST < END"},
        {{"--from", "1e300"}, "--from '1e300': at most 1000000000 seconds"},
        {{"--fps", "1000", "--to", "3000000"},
         "--from 0.000000 --to 3000000.000000 at 1000 fps: more than 2147483647 frames"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse(c.args).error, c.error) << c.args.front();
}

TEST(Options, AnOverLongExportPathIsRefusedWithAMessage)
{
    // Longer than a name or a path may be: the check of the path must not throw.
    for (const std::string& path : {std::string(300, 'n') + ".mp4", std::string(5000, 'd') + "/x.mkv",
                                    "dir/" + std::string(70000, 'p') + ".wav"}) {
        const std::string error = parse({"--export", path}).error;
        EXPECT_NE(error.find("the name is too long for the system (" + std::to_string(path.size()) + " bytes)"),
                  std::string::npos)
            << error;
        EXPECT_LT(error.size(), 200u) << "the message shows the path shortened";
    }
    const std::string longest = std::string(250, 'n') + ".mp4";
    EXPECT_EQ(parse({"--export", longest}).error, "");
}

TEST(Options, OddSizesAreFineForPictureFiles)
{
    EXPECT_EQ(parse({"--export", "frames/", "--size", "161x91"}).error, "");
    TempDir dir;
    EXPECT_EQ(parse({"--export", dir.path().string(), "--size", "161x91"}).error, "");
}

TEST(Options, UsageNamesEveryOptionAndEnvironmentVariable)
{
    const std::string usage = usageText("brask");
    for (const char* word : {"--export", "--fps", "--size", "--from", "--to", "--frames", "--edit", "--help",
                             "BRASK_NO_DIALOGS", "NO_COLOR", "DISPLAY", "WAYLAND_DISPLAY",
                             "BRASK_SILENT_AUDIO", "BRASK_DEMO_SONG", "BRASK_BENCH_SHOTS", "SDL_VIDEODRIVER"})
        EXPECT_NE(usage.find(word), std::string::npos) << word;
}
