/*
 * Turns the command line into engine options plus the arguments left for Tcl, and later hands the
 * options to scripts. parseCommandLine splits each option into name and value, applyOption checks
 * and stores one value, and checkTogether then tests the combinations, which need the final
 * values. Errors travel as text, with an empty string for success, and the first one ends the
 * parsing. publishOptions runs after that, once an interpreter exists, and writes the result into
 * a global Tcl array.
 */
#include "host/options.h"

#include <tcl.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <optional>
#include <string_view>
#include <system_error>

#include "export/container.h"
#include "export/video_codec.h"
#include "fsys/system.h"

namespace {

// Largest accepted picture side and frame rate: far beyond any real export,
// small enough that sizes and frame numbers never overflow.
constexpr int kMaxSide = 16384;
constexpr int kMaxFps = 1000;
// Song times beyond any song (about 31 years); sample numbers stay far inside 64 bits.
constexpr double kMaxSeconds = 1e9;
// Frame numbers of a timeline: a frame count fits an int.
constexpr int64_t kMaxFrame = INT_MAX;

// A path for a message: long ones are cut in the middle.
std::string shortened(std::string_view path)
{
    // Paths up to 83 bytes stay whole, since cutting gives 40 + 3 + 40 = 83 and would not shorten
    // them; one of 84 bytes or more comes out at exactly 83.
    constexpr size_t kKeep = 40;
    if (path.size() <= 2 * kKeep + 3)
        return std::string(path);
    return std::string(path.substr(0, kKeep)) + "..." + std::string(path.substr(path.size() - kKeep));
}
// These limits apply to one option at a time; checkTogether also holds the supersampled picture to
// kMaxSide. usageText spells out the ranges of --ssaa and --subframes by hand, so a change here
// needs one there.
constexpr int kMaxSsaa = 4;
constexpr int kMaxSubframes = 64;
constexpr int kMaxSegments = 100000;

// Accepts a number only if it is the entire text: "60fps" stops at the f and is refused, as are
// leading blanks, a plus sign and values out of T's range. std::from_chars ignores the locale, so
// the decimal separator is a point everywhere. For double it also reads "inf" and "nan", which
// callers must refuse themselves.
template <typename T>
std::optional<T> parseNumber(std::string_view text)
{
    T value{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty())
        return std::nullopt;
    return value;
}

// Applies one option; an error text when its value is refused.
std::string applyOption(EngineOptions& o, std::string_view name, std::string_view value)
{
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on "'" + std::string(...).
    std::string quoted = "'";
    quoted.append(value).append("'");
    if (name == "--export") {
        if (value.empty())
            return "--export needs a file name";
        o.exportPath = value;
    } else if (name == "--fps") {
        const auto fps = parseNumber<int>(value);
        if (!fps || *fps < 1 || *fps > kMaxFps)
            return "--fps " + quoted + ": a whole number of frames per second from 1 to " +
                std::to_string(kMaxFps);
        o.fps = *fps;
    } else if (name == "--size") {
        const size_t x = value.find('x');
        // Splits at the first x. Without one both halves are empty optionals, and in "1920x1080x2"
        // the second half is "1080x2", which parseNumber refuses.
        const auto w = x == std::string_view::npos ? std::nullopt : parseNumber<int>(value.substr(0, x));
        const auto h = x == std::string_view::npos ? std::nullopt : parseNumber<int>(value.substr(x + 1));
        if (!w || !h || *w < 2 || *h < 2 || *w > kMaxSide || *h > kMaxSide)
            return "--size " + quoted + ": WIDTHxHEIGHT in pixels, each from 2 to " +
                std::to_string(kMaxSide);
        o.width = *w;
        o.height = *h;
        // Width and height have values even when --size is absent; this flag lets main tell a
        // chosen size from the default when it sets the editor's window.
        o.sizeGiven = true;
    } else if (name == "--from" || name == "--to") {
        const auto seconds = parseNumber<double>(value);
        // The isfinite test catches "inf" and "nan", which parse as valid doubles. A negative time
        // must not get through either, because a negative `to` marks the option as not given.
        if (!seconds || !std::isfinite(*seconds) || *seconds < 0.0)
            return std::string(name) + " " + quoted + ": a time in seconds, 0 or more";
        if (*seconds > kMaxSeconds)
            return std::string(name) + " " + quoted + ": at most 1000000000 seconds";
        (name == "--from" ? o.from : o.to) = *seconds;
    } else if (name == "--frames") {
        const size_t colon = value.find(':');
        // Parsed as 64 bits so that an END just past the limit, such as 2147483648, still reads as
        // a number and gets the message about the limit below instead of the one about the format.
        const auto a =
            colon == std::string_view::npos ? std::nullopt : parseNumber<int64_t>(value.substr(0, colon));
        const auto b =
            colon == std::string_view::npos ? std::nullopt : parseNumber<int64_t>(value.substr(colon + 1));
        if (!a || !b || *a < 0 || *b <= *a)
            return "--frames " + quoted + ": FIRST:END, frame numbers with 0 <= FIRST < END";
        // FIRST needs no limit of its own, being smaller than END by now.
        if (*b > kMaxFrame)
            return "--frames " + quoted + ": END must be at most " + std::to_string(kMaxFrame) +
                ", the most frames a timeline has";
        o.firstFrame = *a;
        o.endFrame = *b;
    } else if (name == "--segment") {
        const size_t slash = value.find('/');
        const auto k =
            slash == std::string_view::npos ? std::nullopt : parseNumber<int>(value.substr(0, slash));
        const auto n =
            slash == std::string_view::npos ? std::nullopt : parseNumber<int>(value.substr(slash + 1));
        // Parts count from 0: "3/4" is the last quarter and "4/4" is refused. N is at least 1
        // here, which matters because a segmentCount of 0 stands for no segment.
        if (!k || !n || *n < 1 || *n > kMaxSegments || *k < 0 || *k >= *n)
            return "--segment " + quoted + ": K/N, part K of N equal parts of the timeline, 0 <= K < N <= " +
                std::to_string(kMaxSegments);
        o.segmentIndex = *k;
        o.segmentCount = *n;
    } else if (name == "--ssaa") {
        const auto n = parseNumber<int>(value);
        if (!n || *n < 1 || *n > kMaxSsaa)
            return "--ssaa " + quoted + ": renders per picture side, a whole number from 1 to " +
                std::to_string(kMaxSsaa);
        o.ssaa = *n;
    } else if (name == "--subframes") {
        const auto n = parseNumber<int>(value);
        if (!n || *n < 1 || *n > kMaxSubframes)
            return "--subframes " + quoted + ": renders per frame, a whole number from 1 to " +
                std::to_string(kMaxSubframes);
        o.subframes = *n;
    } else if (name == "--shutter") {
        const auto open = parseNumber<double>(value);
        // Written as a negated range so that NaN is refused: both comparisons are false for it,
        // while a test for below 0 or above 1 would let it pass.
        if (!open || !(*open >= 0.0 && *open <= 1.0))
            return "--shutter " + quoted + ": the part of the frame interval the shutter is open, 0 to 1";
        o.shutter = *open;
    } else if (name == "--codec") {
        if (!findVideoCodec(std::string(value)))
            return "--codec " + quoted + ": one of " + videoCodecNames(", ");
        o.codec = value;
    } else if (name == "--crf") {
        const auto crf = parseNumber<int>(value);
        // 63 is the highest value across the codecs. The chosen codec's own maximum is tested in
        // checkTogether, because --codec may come after --crf on the command line.
        if (!crf || *crf < 0 || *crf > 63)
            return "--crf " + quoted + ": the encoder's quality, a whole number from 0 (best) to 51 (h264, "
                                       "h265) or 63 (vp9, av1)";
        o.crf = *crf;
    } else if (name == "--pix-fmt") {
        std::string names;
        bool known = false;
        // Collects the names while comparing, so the list is ready for the message if none
        // matches.
        for (const std::string& format : exportPixelFormats()) {
            names += (names.empty() ? "" : ", ") + format;
            known = known || value == format;
        }
        if (!known)
            return "--pix-fmt " + quoted + ": one of " + names;
        o.pixelFormat = value;
    }
    // A name without a branch above would also end here and count as accepted; parseCommandLine's
    // list of names keeps unknown ones out.
    return "";
}

// Checks that need all options at once.
std::string checkTogether(const EngineOptions& o)
{
    // A negative `to` means the song's end, which is not known yet, so both tests on the time
    // range are skipped for it.
    if (o.to >= 0.0 && o.to <= o.from)
        return "--to (" + std::to_string(o.to) + ") must be after --from (" + std::to_string(o.from) + ")";
    // Each value can be fine alone and the product still too large: 0 to 1000000000 seconds at 60
    // fps is 60000000000 frames, beyond the 2147483647 an int holds. The product is computed in
    // double, so it cannot overflow on the way.
    if (o.to >= 0.0 && (o.to - o.from) * o.fps > static_cast<double>(kMaxFrame))
        return "--from " + std::to_string(o.from) + " --to " + std::to_string(o.to) + " at " +
            std::to_string(o.fps) + " fps: more than " + std::to_string(kMaxFrame) + " frames";
    // A segmentCount of 0 and a negative endFrame are the marks for options not given.
    if (o.segmentCount > 0 && o.endFrame >= 0)
        return "--segment and --frames both choose the frames: give one of them";
    // Supersampling multiplies each side: 7680x4320 passes with --ssaa 2 (15360 wide) and fails
    // with --ssaa 3 (23040 wide).
    if (static_cast<int64_t>(o.width) * o.ssaa > kMaxSide || static_cast<int64_t>(o.height) * o.ssaa > kMaxSide)
        return "--ssaa " + std::to_string(o.ssaa) + " at --size " + std::to_string(o.width) + "x" +
            std::to_string(o.height) + ": the renders (" + std::to_string(o.width * o.ssaa) + "x" +
            std::to_string(o.height * o.ssaa) + ") pass the largest window, " + std::to_string(kMaxSide) +
            " pixels a side";
    const VideoCodec* codec = findVideoCodec(o.codec);
    // A negative maxCrf marks a codec without a quality setting and selects the first message;
    // otherwise the message names the codec's real upper limit.
    if (codec && o.crf > codec->maxCrf)
        return codec->maxCrf < 0
            ? "--crf: --codec " + o.codec + " is lossless and has no quality setting"
            : "--crf " + std::to_string(o.crf) + ": --codec " + o.codec + " takes 0 to " +
                std::to_string(codec->maxCrf);
    const ExportContainer* named = exportContainerNamed(o.exportPath);
    // Runs before the general test of the ending, so a video ending that is valid for other codecs
    // gets the reason that concerns this codec. When `named` is null the test is skipped and the
    // path is judged below.
    if (codec && codec->matroskaOnly && named && named->kind == Export::VIDEO && named->ending != ".mkv")
        return "--codec " + o.codec + ": written in Matroska only, the file must end in .mkv";
    if (!o.exportPath.empty()) {
        const std::string& path = o.exportPath;
        // Only whether the system can take the name matters here.
        std::string reason;
        // Tested before the ending, so an overlong name is reported in shortened form; the message
        // about endings quotes the path whole.
        if (fsys::nameTooLong(path, reason))
            return "--export '" + shortened(path) + "': the name is too long for the system (" +
                std::to_string(path.size()) + " bytes): " + reason;
        const ExportContainer* container = exportContainerFor(path);
        if (!container)
            return "--export '" + path + "': the name must end in " + exportContainerEndings() +
                " (or name a directory)";
        // H.264 in 4:2:0 needs whole chroma samples.
        if (container->kind == Export::VIDEO && (o.width % 2 != 0 || o.height % 2 != 0))
            return "--size " + std::to_string(o.width) + "x" + std::to_string(o.height) +
                ": video needs an even width and height";
    }
    return "";
}

} // namespace

// Engine options come first. The loop stops at "--" or at the first argument that does not start
// with two dashes (-h excepted), and `i` then marks where Tcl's part begins. For `brask --fps 30
// a.tcl --size 4`, fps becomes 30 and Tcl gets brask, a.tcl, --size and 4.
CommandLine parseCommandLine(int argc, const char* const* argv)
{
    CommandLine line;
    // The program name goes in before anything can fail: main reads tclArguments.front() even when
    // there is an error to report.
    line.tclArguments.emplace_back(argc > 0 ? argv[0] : "brask");
    int i = 1;
    for (; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--") {
            // Steps over the "--" itself, so that Tcl does not see it.
            ++i;
            break;
        }
        if (arg == "-h" || arg == "--help") {
            // Parsing goes on after the help flag, and main looks at the error first, so a bad
            // option on the same line is reported instead of the help text.
            line.options.help = true;
            continue;
        }
        if (arg.substr(0, 2) != "--")
            break;
        if (arg == "--edit") {
            line.options.edit = true;
            continue;
        }
        // Splits at the first equals sign, so "--export=a=b.mp4" names the file a=b.mp4. Without a
        // sign, substr with npos takes the whole argument as the name.
        const size_t equals = arg.find('=');
        const std::string_view name = arg.substr(0, equals);
        // Must stay in step with the branches of applyOption: an option added only there is
        // refused here as unknown, and one added only here is accepted without effect.
        if (name != "--export" && name != "--fps" && name != "--size" && name != "--from" && name != "--to" &&
            name != "--frames" && name != "--segment" && name != "--ssaa" && name != "--subframes" &&
            name != "--shutter" && name != "--codec" && name != "--crf" && name != "--pix-fmt") {
            line.error = "unknown option " + std::string(arg);
            return line;
        }
        std::string_view value;
        if (equals != std::string_view::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < argc) {
            // The following argument is the value even if it starts with dashes; advancing `i`
            // keeps the loop from reading it again as an option.
            value = argv[++i];
        } else {
            line.error = std::string(name) + " needs a value";
            return line;
        }
        // Each call overwrites what an earlier one stored, so when an option is repeated the last
        // value counts.
        line.error = applyOption(line.options, name, value);
        if (!line.error.empty())
            return line;
    }
    for (; i < argc; ++i)
        line.tclArguments.emplace_back(argv[i]);
    // Done once after the loop, so the order of the options makes no difference to these tests.
    line.error = checkTogether(line.options);
    return line;
}

// Defaults and ranges are typed into this text, not taken from the constants or from
// EngineOptions, so they have to be changed together. main prints it to stdout for --help and to
// stderr after an error.
std::string usageText(const std::string& program)
{
    return "usage: " + program +
        " [OPTIONS] [SCRIPT [ARGS...]]\n"
        "       " + program + " new DIR\n"
        "\n"
        "Plays the demo (data/scripts/main.tcl), or runs SCRIPT after it.\n"
        "`new DIR` writes a new project into DIR (a new or empty directory).\n"
        "\n"
        "Options:\n"
        "  --export FILE      render the demo into FILE instead of playing it, offscreen:\n"
        "                     FILE.mp4 (H.264 and AAC), FILE.mkv (the same in Matroska),\n"
        "                     DIR/ or an existing directory (numbered PNG files 000000.png...\n"
        "                     and audio.wav), FILE.wav (the audio only)\n"
        "  --fps N            frames per second of the export (default 60)\n"
        "  --size WxH         picture size of the export (default 1920x1080),\n"
        "                     or with --edit of the window (default 1280x720)\n"
        "  --from SECONDS     song time of the first frame (default 0)\n"
        "  --to SECONDS       song time where the export ends (default: the song's end)\n"
        "  --frames A:B       only frames A to B-1 of that timeline (segments for render farms)\n"
        "  --segment K/N      only part K (0 to N-1) of N equal parts of that timeline\n"
        "  --ssaa N           supersampling: each frame rendered at N times the size each\n"
        "                     way (1 to 4, default 1), reduced in linear light\n"
        "  --subframes K      motion blur: each frame the average in linear light of K\n"
        "                     renders (1 to 64, default 1) spread over the shutter\n"
        "  --shutter S        part of the frame interval the shutter is open (0 to 1,\n"
        "                     default 0.5)\n"
        "  --codec NAME       video codec: h264 (default), h265, vp9, av1, or ffv1\n"
        "                     (lossless, .mkv only, sound as PCM)\n"
        "  --crf N            the encoder's quality, 0 best (default: 18 for h264)\n"
        "  --pix-fmt NAME     yuv420p (default), yuv444p, yuv420p10le, yuv444p10le\n"
        "  --edit             start in debug mode (debugModeEnabled answers 1)\n"
        "  -h, --help         print this text and exit\n"
        "  --                 end of the engine's options; the rest goes to Tcl\n"
        "\n"
        "Environment:\n"
        "  BRASK_NO_DIALOGS=1     never show a modal dialog (error box, launch dialog)\n"
        "  NO_COLOR               when set and non-empty, the log writes no colours\n"
        "  DISPLAY, WAYLAND_DISPLAY  without either, no dialog is shown, and the demo plays\n"
        "                         only with --export (or SDL_VIDEODRIVER set)\n"
        "  SDL_VIDEODRIVER        the video driver, e.g. offscreen for scripts without a display\n"
        "  BRASK_SILENT_AUDIO=1   play music on the silent audio device\n"
        "  BRASK_DEMO_SONG        a music file below data/ to play instead of the demo's song\n"
        "  BRASK_BENCH_SHOTS      where the demo frame benchmark writes its pictures\n"
        "\n"
        "Exit status: 0 done, 1 error, 2 bad command line, 130 export interrupted (Ctrl+C).\n";
}

// Fills the global array engineOptions before the main script starts. The keys are what scripts
// read, so renaming one breaks them. Options that were not given and have no fixed default (to,
// frames, segment, crf) are published as empty strings, not as their internal marks such as a
// negative number.
void publishOptions(Tcl_Interp* interp, const EngineOptions& options)
{
    const auto set = [interp](const char* key, const std::string& value) {
        Tcl_SetVar2(interp, "engineOptions", key, value.c_str(), TCL_GLOBAL_ONLY);
    };
    // std::to_chars writes the shortest text that reads back as the same double, in any locale:
    // 0.5 stays "0.5", where std::to_string would give "0.500000". It adds no terminating zero, so
    // the string is built up to result.ptr; 32 bytes hold the longest such text, 24 characters.
    const auto seconds = [](double value) {
        char text[32];
        const auto result = std::to_chars(text, text + sizeof text, value);
        return std::string(text, result.ptr);
    };
    set("export", options.exportPath);
    set("fps", std::to_string(options.fps));
    set("width", std::to_string(options.width));
    set("height", std::to_string(options.height));
    set("from", seconds(options.from));
    set("to", options.to < 0.0 ? "" : seconds(options.to));
    set("frames",
        options.endFrame < 0 ? ""
                             : std::to_string(options.firstFrame) + ":" + std::to_string(options.endFrame));
    set("segment", options.segmentCount == 0 ? ""
                                              : std::to_string(options.segmentIndex) + "/" +
                                                  std::to_string(options.segmentCount));
    set("ssaa", std::to_string(options.ssaa));
    set("subframes", std::to_string(options.subframes));
    set("shutter", seconds(options.shutter));
    set("codec", options.codec);
    set("crf", options.crf < 0 ? "" : std::to_string(options.crf));
    set("pixfmt", options.pixelFormat);
    set("edit", options.edit ? "1" : "0");
}
