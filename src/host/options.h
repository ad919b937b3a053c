// The engine's own command-line options, read before Tcl sees the command line.
//
// Engine options come first and begin with "--"; the first argument that does
// not (a script file, or one of Tcl's own "-" options), or a lone "--", ends
// them. Everything from there on goes to Tcl unchanged, so `brask script.tcl`
// still runs that script. Values follow as the next argument or after "=".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Tcl_Interp;

struct EngineOptions {
    std::string exportPath; // empty: play in a window
    int fps = 60;
    int width = 1920;
    int height = 1080;
    bool sizeGiven = false; // --size was on the command line
    double from = 0.0; // seconds of song time
    double to = -1.0;  // seconds; negative: the song's end
    // Frames [firstFrame, endFrame) of the timeline; endFrame -1: to its end.
    int64_t firstFrame = 0;
    int64_t endFrame = -1;
    // Part segmentIndex of segmentCount equal parts of the timeline; count 0: none.
    int segmentIndex = 0;
    int segmentCount = 0;
    int ssaa = 1;         // supersampling per axis
    int subframes = 1;    // renders per frame (motion blur)
    double shutter = 0.5; // of the frame interval
    std::string codec = "h264";
    int crf = -1; // -1: the codec's default
    std::string pixelFormat = "yuv420p";
    bool edit = false;
    bool help = false;
};

struct CommandLine {
    EngineOptions options;
    // The program name and every argument meant for Tcl, in order.
    std::vector<std::string> tclArguments;
    // Why the command line was refused; empty when it was accepted.
    std::string error;
};

CommandLine parseCommandLine(int argc, const char* const* argv);

// Every option and environment variable, for --help and for refused command lines.
std::string usageText(const std::string& program);

// Makes the options visible to scripts as the global array `engineOptions`
// (keys export, fps, width, height, from, to, frames, segment, ssaa, subframes,
// shutter, codec, crf, pixfmt, edit; see the README).
void publishOptions(Tcl_Interp* interp, const EngineOptions& options);
