/*
 * Holds the table of codecs and matches an entry against what the installed ffmpeg reports.
 * chooseEncoder() asks through the caller's function, first for the list of encoders, then for the
 * help of the first candidate on that list, whose pixel formats decide. The two parsers only take
 * text apart and run nothing themselves.
 */
#include "export/video_codec.h"

#include <sstream>

namespace {

const std::vector<VideoCodec>& codecs()
{
    // Built once and never changed, so the pointers findVideoCodec() hands out stay valid.
    // Encoders stand in order of preference: for av1, libsvtav1 is tried before libaom-av1.
    static const std::vector<VideoCodec> table = {
        {"h264", {{"libx264", {"-preset", "medium"}}}, 51, 18, false, false, nullptr},
        {"h265", {{"libx265", {"-preset", "medium", "-x265-params", "log-level=error"}}}, 51, 20, false, false,
         "hvc1"},
        {"vp9", {{"libvpx-vp9", {"-b:v", "0", "-deadline", "good", "-cpu-used", "4", "-row-mt", "1"}}}, 63, 31,
         false, false, nullptr},
        {"av1",
         {{"libsvtav1", {"-preset", "8"}}, {"libaom-av1", {"-b:v", "0", "-cpu-used", "6", "-row-mt", "1"}}},
         63,
         32,
         false,
         false,
         nullptr},
        // Every frame a key frame, each slice checked: cut anywhere, damage found.
        {"ffv1", {{"ffv1", {"-level", "3", "-g", "1", "-slicecrc", "1"}}}, -1, 0, true, true, nullptr},
    };
    return table;
}

std::string joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

} // namespace

const VideoCodec* findVideoCodec(const std::string& name)
{
    for (const VideoCodec& codec : codecs()) {
        if (name == codec.name)
            return &codec;
    }
    return nullptr;
}

std::string videoCodecNames(const std::string& separator)
{
    std::string names;
    for (const VideoCodec& codec : codecs())
        names += (names.empty() ? "" : separator) + codec.name;
    return names;
}

const std::vector<std::string>& exportPixelFormats()
{
    static const std::vector<std::string> formats = {"yuv420p", "yuv444p", "yuv420p10le", "yuv444p10le"};
    return formats;
}

std::set<std::string> parseEncoderList(const std::string& text)
{
    // After the legend, a line per encoder: " V....D libx264  libx264 H.264 / AVC ...".
    std::set<std::string> names;
    std::istringstream lines(text);
    std::string line;
    // Legend lines such as "V..... = Video" also begin with a six-character word, so names count
    // only after the dashed line.
    bool listing = false;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string flags;
        std::string name;
        words >> flags >> name;
        if (flags.find("------") == 0) {
            listing = true;
            continue;
        }
        if (listing && flags.size() == 6 && !name.empty())
            names.insert(name);
    }
    return names;
}

std::vector<std::string> parseEncoderPixelFormats(const std::string& text)
{
    const std::string label = "Supported pixel formats:";
    const size_t at = text.find(label);
    if (at == std::string::npos)
        return {};
    const size_t end = text.find('\n', at);
    // When the label's line is the last and has no line end, npos is passed on as the count, which
    // substr takes as everything that remains.
    std::istringstream words(text.substr(at + label.size(), end == std::string::npos ? end : end - at - label.size()));
    std::vector<std::string> formats;
    std::string word;
    while (words >> word)
        formats.push_back(word);
    return formats;
}

EncoderChoice chooseEncoder(const VideoCodec& codec, const std::string& pixelFormat, const EncoderQuery& run)
{
    EncoderChoice choice;
    const std::set<std::string> available = parseEncoderList(run({"-hide_banner", "-encoders"}));
    std::vector<std::string> candidates;
    for (const VideoEncoder& encoder : codec.encoders) {
        candidates.emplace_back(encoder.name);
        // An encoder this ffmpeg lacks is passed over, but its name stays in candidates for the
        // final message.
        if (available.count(encoder.name) == 0)
            continue;
        const std::vector<std::string> formats =
            parseEncoderPixelFormats(run({"-hide_banner", "-h", std::string("encoder=") + encoder.name}));
        // An encoder that lists no formats takes what it is given.
        bool takes = formats.empty();
        for (const std::string& format : formats)
            takes = takes || format == pixelFormat;
        // The first encoder present decides. If it refuses the format the search ends here: with
        // libsvtav1 present, libaom-av1 is not asked.
        if (!takes) {
            choice.error = std::string("--codec ") + codec.name + ": this ffmpeg's " + encoder.name +
                " takes no --pix-fmt " + pixelFormat + " (it takes " + joined(formats) + ")";
            return choice;
        }
        // Points into `codec`, which must therefore outlive the choice.
        choice.encoder = &encoder;
        return choice;
    }
    // Reached when no candidate was listed, which is also the result when the query returned empty
    // text.
    choice.error = std::string("--codec ") + codec.name + ": this ffmpeg has no encoder for it (looked for " +
        joined(candidates) + " in `ffmpeg -encoders`)";
    return choice;
}
