/*
 * Writes unsaved track edits as one text, reads that text back, and finds or renames such files in
 * a directory. formatRecovery and parseRecovery share the marker and the two heading constants, so
 * a change to either side must keep the other in step. The key lists themselves go through
 * formatTrackText and parseTrackText. pendingRecoveryFiles picks files by name first and then by
 * their opening bytes.
 */
#include "track/recovery.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fsys/system.h"
#include "track/track_text.h"

namespace {

// Both headings start with '#', so a list copied out together with its heading still parses as a
// track text.
const std::string kTrackHeading = "# track ";
const std::string kProjectLine = "# project ";

bool startsWith(const std::string& text, size_t at, const std::string& prefix)
{
    // compare shortens the range at the end of the text, so a text shorter than the prefix simply
    // does not match; `at` must not exceed the text's size.
    return text.compare(at, prefix.size(), prefix) == 0;
}

std::string readStart(const std::filesystem::path& path, size_t bytes)
{
    std::ifstream in(path, std::ios::binary);
    std::string text(bytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(bytes));
    // Cuts the buffer to what was read; a file that cannot be opened gives an empty text.
    text.resize(static_cast<size_t>(in.gcount()));
    return text;
}

} // namespace

std::string formatRecovery(const std::string& project, const std::vector<RecoveredTrack>& tracks)
{
    std::string text = std::string(kRecoveryMarker) +
        ": unsaved sync track edits, one key list per track.\n"
        "# Restore them in brask --edit, or copy a list into data/sync/src/NAME.txt.\n";
    if (!project.empty())
        text += kProjectLine + project + "\n";
    for (const RecoveredTrack& track : tracks) {
        // The space after the name is where parseRecovery stops reading it; the path in brackets
        // is for the reader only.
        text += "\n" + kTrackHeading + track.name + " (data/sync/trak_" + track.name + ".track)\n";
        text += formatTrackText(track.keys);
    }
    return text;
}

bool isRecoveryText(const std::string& text)
{
    return startsWith(text, 0, kRecoveryMarker);
}

RecoveryText parseRecovery(const std::string& text, const std::string& fileName)
{
    RecoveryText result;
    if (!isRecoveryText(text)) {
        result.errors.push_back(fileName + ":1: not a recovery file (it starts with \"" + kRecoveryMarker +
                                "\")");
        return result;
    }
    // Each track's lines are parsed with as many empty lines before them as
    // come before them in the file, so errors name the file's own lines.
    std::string section;
    int line = 0;
    bool inTrack = false;
    // Parses the lines gathered for the current track into the last entry of result.tracks; does
    // nothing before the first heading. Keys from good lines are kept even when other lines of the
    // list give errors.
    auto finish = [&] {
        if (!inTrack)
            return;
        TrackText parsed = parseTrackText(section, fileName);
        result.tracks.back().keys = std::move(parsed.keys);
        for (std::string& error : parsed.errors)
            result.errors.push_back(std::move(error));
    };
    for (size_t at = 0; at < text.size();) {
        // A last line without a newline ends at the text's size; `at` then moves past it and the
        // loop stops.
        const size_t end = std::min(text.find('\n', at), text.size());
        ++line;
        if (startsWith(text, at, kTrackHeading)) {
            finish();
            const size_t nameStart = at + kTrackHeading.size();
            size_t nameEnd = nameStart;
            while (nameEnd < end && text[nameEnd] != ' ' && text[nameEnd] != '\r')
                ++nameEnd;
            result.tracks.push_back({text.substr(nameStart, nameEnd - nameStart), {}});
            section.assign(static_cast<size_t>(line), '\n');
            inTrack = true;
        } else if (!inTrack && startsWith(text, at, kProjectLine)) {
            result.project = text.substr(at + kProjectLine.size(), end - at - kProjectLine.size());
        } else if (inTrack) {
            section.append(text, at, end - at);
            section += '\n';
        }
        at = end + 1;
    }
    // No heading follows the last track, so its list is parsed here.
    finish();
    return result;
}

std::string newRecoveryPath(const std::string& directory)
{
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    fsys::localTime(now, local);
    // The fields run from year to second in fixed widths, so names sort by time; the process id
    // keeps apart two processes saving in the same second.
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return directory + "/unsaved-" + stamp + "-" + std::to_string(fsys::processId()) + ".txt";
}

std::vector<std::string> pendingRecoveryFiles(const std::string& directory, const std::string& project)
{
    struct Found {
        std::filesystem::file_time_type time;
        std::string path;
    };
    std::vector<Found> found;
    std::error_code code;
    // A directory that cannot be opened sets the code and gives an empty result. The calls in the
    // body reuse the code, and increment sets it anew before it is tested.
    for (std::filesystem::directory_iterator it(directory, code), end; !code && it != end; it.increment(code)) {
        const std::filesystem::path& path = it->path();
        const std::string name = path.filename().string();
        if (!it->is_regular_file(code) || !name.starts_with("unsaved-") || path.extension() != ".txt")
            continue;
        // The heading is enough to tell whose it is.
        const std::string start = readStart(path, 4096);
        // An empty project accepts any recovery file. The start may end in the middle of a key
        // line, but only the project is used here, not the errors.
        if (!isRecoveryText(start) || (!project.empty() && parseRecovery(start, name).project != project))
            continue;
        found.push_back({it->last_write_time(code), path.string()});
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        // Newest first; for equal times the later name comes first.
        return a.time != b.time ? a.time > b.time : a.path > b.path;
    });
    std::vector<std::string> paths;
    for (Found& f : found)
        paths.push_back(std::move(f.path));
    return paths;
}

bool retireRecoveryFile(const std::string& path, const std::string& suffix, std::string& error)
{
    // A suffix with another extension than .txt takes the file out of pendingRecoveryFiles'
    // search.
    if (std::rename(path.c_str(), (path + suffix).c_str()) == 0)
        return true;
    error = "cannot rename " + path + ": " + std::strerror(errno);
    return false;
}
