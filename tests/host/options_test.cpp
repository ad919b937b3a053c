/*
 * Checks how a command line is turned into options, arguments left for Tcl and an error text. The
 * tests give the arguments without a program name; parse() puts one in front and calls the parser.
 * An empty error means that the line was accepted. The table of refusals compares whole messages,
 * so rewording one in the parser means changing it here as well.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/options.h"
#include "support/temp_dir.h"

namespace {

CommandLine parse(std::vector<std::string> args)
{
    // The name goes in before any pointer is taken, because inserting can move the strings that
    // argv points to.
    args.insert(args.begin(), "brask");
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    // argv points into args, which lives only until this return, and it has no closing null
    // pointer: the parser must go by the count.
    return parseCommandLine(static_cast<int>(argv.size()), argv.data());
}

// The arguments for Tcl keep the program name in front, so the expected lists need it too.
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
    // Only the sign matters. A negative end, an end frame of -1, a segment count of 0 and a crf of
    // -1 are all refused when typed, so these defaults cannot be confused with a value from the
    // command line.
    EXPECT_LT(line.options.to, 0.0);
    EXPECT_EQ(line.options.firstFrame, 0);
    EXPECT_EQ(line.options.endFrame, -1);
    EXPECT_EQ(line.options.segmentCount, 0);
    EXPECT_EQ(line.options.ssaa, 1);
    EXPECT_EQ(line.options.subframes, 1);
    EXPECT_EQ(line.options.shutter, 0.5);
    EXPECT_EQ(line.options.codec, "h264");
    EXPECT_EQ(line.options.crf, -1);
    EXPECT_EQ(line.options.pixelFormat, "yuv420p");
    EXPECT_FALSE(line.options.edit);
    EXPECT_FALSE(line.options.help);
}

TEST(Options, ReadsTheQualityAndEncodingOptions)
{
    const CommandLine line = parse({"--export", "out.mkv", "--ssaa=3", "--subframes", "8", "--shutter", "0.25",
                                    "--codec", "h265", "--crf=23", "--pix-fmt", "yuv444p10le", "--segment",
                                    "2/5"});
    // Stops here on an error, as the values below are only of interest for an accepted line.
    ASSERT_EQ(line.error, "");
    EXPECT_EQ(line.options.ssaa, 3);
    EXPECT_EQ(line.options.subframes, 8);
    EXPECT_EQ(line.options.shutter, 0.25);
    EXPECT_EQ(line.options.codec, "h265");
    EXPECT_EQ(line.options.crf, 23);
    EXPECT_EQ(line.options.pixelFormat, "yuv444p10le");
    EXPECT_EQ(line.options.segmentIndex, 2);
    EXPECT_EQ(line.options.segmentCount, 5);
    // Lossless ffv1 is accepted with an .mkv name and without --crf; the table of refusals has the
    // combinations that fail.
    EXPECT_EQ(parse({"--export", "lossless.mkv", "--codec", "ffv1"}).error, "");
    // Both ends of the shutter range, 0 and 1, are allowed.
    EXPECT_EQ(parse({"--shutter", "0"}).error, "");
    EXPECT_EQ(parse({"--shutter", "1"}).error, "");
    // 4096 times 4 is 16384, exactly the largest window side, so the limit is inclusive.
    EXPECT_EQ(parse({"--size", "4096x4096", "--ssaa", "4"}).error, "");
}

TEST(Options, ReadsEveryOptionInBothForms)
{
    // Mixes "--name=value" with "--name value". It also shows that --from and --to may stand
    // beside --frames, unlike --segment, which is refused together with --frames.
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
    // Here tcl is what must remain after the program name, and edit tells whether an --edit was
    // taken by the engine.
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> tcl;
        bool edit;
    };
    // The first argument that is neither an option of the engine nor the value of one ends the
    // parsing. In the second case the first --edit is consumed, while the one after script.test
    // stays for the script. A "--" ends it too and is itself dropped, so the --edit behind it is
    // not set. "30" belongs to --fps and does not count as a script, and --bogus after s.tcl is no
    // error because it is never examined.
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
    // Asking for help comes back as a flag in the result; parsing still returns to its caller.
    EXPECT_TRUE(parse({"--help"}).options.help);
    EXPECT_TRUE(parse({"-h"}).options.help);
}

// Values are checked against the range of their own option and also against each other. A --crf of
// 64 fails the general range of 0 to 63, whatever the codec; 52 passes that and is refused only
// because the default codec, h264, stops at 51.
TEST(Options, RefusesBadCommandLinesNamingTheFault)
{
    struct Case {
        // An argument that follows an option is taken as its value even if it starts with a dash:
        // "--from -1" is reported as a bad time, not as an unknown option.
        std::vector<std::string> args;
        // The whole expected message; empty for a line that must be accepted, such as "--shutter
        // -0", since minus zero is not below 0.
        std::string error;
    };
    // Some limits show only after arithmetic. At 1000 fps, 3000000 s make 3000000000 frames, more
    // than the 2147483647 an int holds. With --ssaa 4, 8192x4608 becomes 32768x18432, past 16384 a
    // side. An end frame of 2147483648 is read as a number and gets the message about the maximum,
    // but 99999999999999999999 does not fit even 64 bits and gets the one about the form. An
    // absent value ("--export") and an empty one ("--export=") have different messages.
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
        {{"--segment", "4/4"}, "--segment '4/4': K/N, part K of N equal parts of the timeline, 0 <= K < N <= 100000"},
        {{"--segment", "1"}, "--segment '1': K/N, part K of N equal parts of the timeline, 0 <= K < N <= 100000"},
        {{"--segment", "-1/4"}, "--segment '-1/4': K/N, part K of N equal parts of the timeline, 0 <= K < N <= 100000"},
        {{"--segment", "0/0"}, "--segment '0/0': K/N, part K of N equal parts of the timeline, 0 <= K < N <= 100000"},
        {{"--segment", "0/2", "--frames", "0:9"}, "--segment and --frames both choose the frames: give one of them"},
        {{"--ssaa", "0"}, "--ssaa '0': renders per picture side, a whole number from 1 to 4"},
        {{"--ssaa", "5"}, "--ssaa '5': renders per picture side, a whole number from 1 to 4"},
        {{"--ssaa", "2.5"}, "--ssaa '2.5': renders per picture side, a whole number from 1 to 4"},
        {{"--ssaa"}, "--ssaa needs a value"},
        {{"--size", "8192x4608", "--ssaa", "4"},
         "--ssaa 4 at --size 8192x4608: the renders (32768x18432) pass the largest window, 16384 pixels a side"},
        {{"--subframes", "0"}, "--subframes '0': renders per frame, a whole number from 1 to 64"},
        {{"--subframes", "65"}, "--subframes '65': renders per frame, a whole number from 1 to 64"},
        {{"--subframes", "x"}, "--subframes 'x': renders per frame, a whole number from 1 to 64"},
        {{"--shutter", "1.01"}, "--shutter '1.01': the part of the frame interval the shutter is open, 0 to 1"},
        {{"--shutter", "-0"}, ""},
        {{"--shutter", "nan"}, "--shutter 'nan': the part of the frame interval the shutter is open, 0 to 1"},
        {{"--shutter", "half"}, "--shutter 'half': the part of the frame interval the shutter is open, 0 to 1"},
        {{"--codec", "mpeg2"}, "--codec 'mpeg2': one of h264, h265, vp9, av1, ffv1"},
        {{"--codec", "H264"}, "--codec 'H264': one of h264, h265, vp9, av1, ffv1"},
        {{"--codec="}, "--codec '': one of h264, h265, vp9, av1, ffv1"},
        {{"--crf", "-1"},
         "--crf '-1': the encoder's quality, a whole number from 0 (best) to 51 (h264, h265) or 63 (vp9, av1)"},
        {{"--crf", "64"},
         "--crf '64': the encoder's quality, a whole number from 0 (best) to 51 (h264, h265) or 63 (vp9, av1)"},
        {{"--crf", "52"}, "--crf 52: --codec h264 takes 0 to 51"},
        {{"--codec", "h265", "--crf", "60"}, "--crf 60: --codec h265 takes 0 to 51"},
        {{"--codec", "vp9", "--crf", "63"}, ""},
        {{"--codec", "ffv1", "--crf", "0"}, "--crf: --codec ffv1 is lossless and has no quality setting"},
        {{"--export", "a.mp4", "--codec", "ffv1"}, "--codec ffv1: written in Matroska only, the file must end in .mkv"},
        {{"--pix-fmt", "rgb24"}, "--pix-fmt 'rgb24': one of yuv420p, yuv444p, yuv420p10le, yuv444p10le"},
        {{"--pix-fmt", "yuv420p10"}, "--pix-fmt 'yuv420p10': one of yuv420p, yuv444p, yuv420p10le, yuv444p10le"},
    };
    // Many rows share their first argument, so it is the expected text in the failure output that
    // tells which row failed.
    for (const Case& c : cases)
        EXPECT_EQ(parse(c.args).error, c.error) << c.args.front();
}

TEST(Options, AnOverLongExportPathIsRefusedWithAMessage)
{
    // Longer than a name or a path may be: the check of the path must not throw.
    for (const std::string& path : {std::string(300, 'n') + ".mp4", std::string(5000, 'd') + "/x.mkv",
                                    "dir/" + std::string(70000, 'p') + ".wav"}) {
        // The path is a valid .mp4, .mkv or .wav name apart from its length, so the ending cannot
        // be what gets it refused.
        const std::string error = parse({"--export", path}).error;
        EXPECT_NE(error.find("the name is too long for the system (" + std::to_string(path.size()) + " bytes)"),
                  std::string::npos)
            << error;
        // Even the shortest path has 304 bytes, so a message under 200 cannot contain it whole.
        EXPECT_LT(error.size(), 200u) << "the message shows the path shortened";
    }
    // 250 and 4 make 254 bytes, just within the 255 that Linux allows for one name.
    const std::string longest = std::string(250, 'n') + ".mp4";
    EXPECT_EQ(parse({"--export", longest}).error, "");
}

TEST(Options, OddSizesAreFineForPictureFiles)
{
    // The trailing slash alone marks a directory of pictures, so frames/ need not exist. The rule
    // of even sides holds for video: 161x90 with a.mp4 is refused in the table above.
    EXPECT_EQ(parse({"--export", "frames/", "--size", "161x91"}).error, "");
    TempDir dir;
    // Here the path is that of a directory that exists on disk, the other way to ask for pictures.
    EXPECT_EQ(parse({"--export", dir.path().string(), "--size", "161x91"}).error, "");
}

// The list is kept by hand: an option added to the parser is checked here only once its name is
// added too.
TEST(Options, UsageNamesEveryOptionAndEnvironmentVariable)
{
    const std::string usage = usageText("brask");
    for (const char* word : {"--export", "--fps", "--size", "--from", "--to", "--frames", "--segment", "--ssaa",
                             "--subframes", "--shutter", "--codec", "--crf", "--pix-fmt", "--edit", "--help",
                             "BRASK_NO_DIALOGS", "NO_COLOR", "DISPLAY", "WAYLAND_DISPLAY",
                             "BRASK_SILENT_AUDIO", "BRASK_DEMO_SONG", "BRASK_BENCH_SHOTS", "SDL_VIDEODRIVER"})
        EXPECT_NE(usage.find(word), std::string::npos) << word;
}
