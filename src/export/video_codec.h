// The video codecs an export can write, and which of ffmpeg's encoders makes
// each: h264 (the default), h265, vp9, av1, and ffv1, lossless, for editing.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

struct VideoEncoder {
    const char* name;                // ffmpeg's encoder
    std::vector<const char*> options; // its settings besides -crf and -pix_fmt
};

struct VideoCodec {
    const char* name;                  // as on the command line
    std::vector<VideoEncoder> encoders; // the first one this ffmpeg has is used
    int maxCrf;                        // -1: no quality setting (lossless)
    int defaultCrf;
    bool matroskaOnly;  // .mkv only (not in .mp4)
    bool losslessSound; // the sound as PCM beside the pictures, not AAC
    const char* mp4Tag; // the sample entry players expect in .mp4, or null
};

// The codec named `name`, or null.
const VideoCodec* findVideoCodec(const std::string& name);
// Every codec's name, in the order of the table, separated by `separator`.
std::string videoCodecNames(const std::string& separator);

// Pixel formats an export can ask for: 8-bit 4:2:0 (the default) and 4:4:4, and
// 10-bit of each where the encoder takes them.
const std::vector<std::string>& exportPixelFormats();
inline constexpr const char* kDefaultPixelFormat = "yuv420p";

// The encoder names listed by `ffmpeg -encoders` (its standard output).
std::set<std::string> parseEncoderList(const std::string& text);
// The pixel formats of `ffmpeg -h encoder=NAME` ("Supported pixel formats: ...").
std::vector<std::string> parseEncoderPixelFormats(const std::string& text);

// What this ffmpeg makes of `codec` in `pixelFormat`: the encoder to use, or
// an empty name and in `error` why the export cannot be written so.
// `run` answers the standard output of ffmpeg with the given arguments.
struct EncoderChoice {
    const VideoEncoder* encoder = nullptr;
    std::string error;
};
using EncoderQuery = std::function<std::string(const std::vector<std::string>& arguments)>;
EncoderChoice chooseEncoder(const VideoCodec& codec, const std::string& pixelFormat, const EncoderQuery& run);
