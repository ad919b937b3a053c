// tracktool: writes sync track files from readable key lists and reads them back.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/log.h"
#include "fsys/read_file.h"
#include "fsys/replace_file.h"
#include "sync/recovery.h"
#include "sync/track.h"
#include "sync/track_text.h"

namespace {

// Goes to standard output when help is asked for and to standard error when the command line does
// not fit, so a failed call does not mix it into a dump.
const char* const kUsage = "Usage:\n"
                           "  tracktool compile KEYS.txt OUT.track   write a track file from a key list\n"
                           "  tracktool dump IN.track [KEYS.txt]     write a track file back as a key list\n"
                           "                                         (to standard output without KEYS.txt;\n"
                           "                                         an existing KEYS.txt keeps its comments\n"
                           "                                         and layout, only changed keys change)\n"
                           "  tracktool value IN.track ROW...        print the track's value at each row\n"
                           "  tracktool --help                       show this text\n"
                           "\n"
                           "A key list has one key per line: row, value and the interpolation towards\n"
                           "the next key, separated by blanks. Rows are integers on the song's row grid,\n"
                           "strictly ascending; the interpolation is one of\n"
                           "  step    hold the value until the next key\n"
                           "  linear  straight line to the next key\n"
                           "  smooth  S-curve, t*t*(3-2t)\n"
                           "  ramp    ease-in, t*t\n"
                           "The last key's value holds after it, and the first key's before it.\n"
                           "Blank lines and everything after '#' are ignored. Values are written in the\n"
                           "shortest form that reads back as the same float. Example:\n"
                           "\n"
                           "  # row  value  interpolation\n"
                           "  0      0.0    smooth\n"
                           "  64     1.0    step\n"
                           "  128    0.5    linear\n"
                           "\n"
                           "The engine reads the parameter NAME from data/sync/trak_NAME.track.\n"
                           "Recovery files of unsaved editor edits (data/sync/recovery/) are not key lists:\n"
                           "restore them in brask --edit.\n";

// Reads a key list or track file; false after saying why.
bool readFile(const std::string& path, fsys::FileKind kind, std::string& contents)
{
    // contents is assigned only after a successful read, so on failure the caller's string is left
    // as it was.
    fsys::FileRead file = fsys::readFile(path, kind);
    if (!file) {
        std::fprintf(stderr, "tracktool: cannot read %s: %s\n", path.c_str(), file.reason.c_str());
        return false;
    }
    contents = std::move(file.bytes);
    return true;
}

// Reads, checks and encodes everything before it touches the output, so an error in the key list
// leaves an existing track file in place. Returns the exit status, 0 or 1.
int compile(const std::string& input, const std::string& output)
{
    std::string text;
    if (!readFile(input, fsys::FileKind::KeyList, text))
        return 1;
    // Has to come before parsing. The headings in a recovery file look like comments, so one with
    // a single track would compile without complaint, and one with several could fail with
    // row-order errors that hide the real cause.
    if (isRecoveryText(text)) {
        std::fprintf(stderr,
                     "tracktool: %s is a recovery file of unsaved editor edits, not a key list: restore it "
                     "in brask --edit (or copy one track's list into its own file); %s not written\n",
                     input.c_str(), output.c_str());
        return 1;
    }
    // The input path is passed along so that each message starts with file and line, such as
    // "bad.txt:2:".
    TrackText parsed = parseTrackText(text, input);
    for (const std::string& error : parsed.errors)
        std::fprintf(stderr, "%s\n", error.c_str());
    if (!parsed.errors.empty()) {
        std::fprintf(stderr, "tracktool: %zu error(s); %s not written\n", parsed.errors.size(),
                     output.c_str());
        return 1;
    }
    const std::vector<unsigned char> bytes = sync_encode_track(parsed.keys);
    std::string error;
    // Building the string from a pair of iterators keeps the zero bytes of the binary data;
    // building it from a plain char pointer would stop at the first one.
    if (!fsys::replaceFile(output, std::string(bytes.begin(), bytes.end()), error)) {
        std::fprintf(stderr, "tracktool: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// Reads and checks a track file with the engine's own reader.
bool loadTrack(const std::string& path, std::vector<SyncKey>& keys)
{
    std::string bytes;
    if (!readFile(path, fsys::FileKind::Track, bytes))
        return false;
    // A null result means the bytes were a valid track and keys is filled; otherwise it is the
    // text of what is wrong.
    const char* reason =
        sync_parse_track(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), keys);
    if (reason) {
        std::fprintf(stderr, "tracktool: %s is not a valid track file: %s\n", path.c_str(), reason);
        return false;
    }
    return true;
}

// Without an output path the list goes to standard output in the standard layout. With one, the
// new text is complete in memory before the file is replaced, so each earlier error returns with
// the file unchanged.
int dump(const std::string& input, const char* output)
{
    std::vector<SyncKey> keys;
    if (!loadTrack(input, keys))
        return 1;
    // A key type without a name is only reported. It neither ends the dump nor changes the exit
    // status.
    for (size_t k = 0; k < keys.size(); ++k)
        if (!sync_key_type_name(keys[k].type))
            std::fprintf(stderr, "tracktool: %s: key %zu (row %d) has the invalid type %d\n", input.c_str(),
                         k, keys[k].row, keys[k].type);
    if (!output) {
        std::fputs(formatTrackText(keys).c_str(), stdout);
        return 0;
    }
    // A key list that exists keeps what its author wrote: only changed keys change.
    std::string text;
    const fsys::FileRead old = fsys::readFile(output, fsys::FileKind::KeyList);
    // A missing file is the normal case of a new list. One that exists but cannot be read must
    // stop the dump: going on would replace the author's comments and layout with a fresh list.
    if (!old && !old.missing) {
        std::fprintf(stderr, "tracktool: cannot read %s: %s\n", output, old.reason.c_str());
        return 1;
    }
    if (old) {
        // Takes the keys of the track as the complete wanted list, so lines for rows the track
        // does not have are removed from the author's text.
        MergedTrackText merged = mergeTrackText(old.bytes, keys, output);
        for (const std::string& error : merged.errors)
            std::fprintf(stderr, "%s\n", error.c_str());
        if (!merged.errors.empty()) {
            std::fprintf(stderr, "tracktool: %s is not a valid key list; not written\n", output);
            return 1;
        }
        text = std::move(merged.text);
    } else {
        text = formatTrackText(keys);
    }
    std::string error;
    if (!fsys::replaceFile(output, text, error)) {
        std::fprintf(stderr, "tracktool: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// Prints one line per row in the order given. A bad row is reported and skipped, the rest are
// still printed, and the status stays 1 to the end.
int values(const std::string& input, char** rows, int count)
{
    SyncTrack track{input, {}};
    if (!loadTrack(input, track.keys))
        return 1;
    int status = 0;
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        const double row = std::strtod(rows[i], &end);
        // An argument with no number at the start leaves end at its first character, and one like
        // "12x" leaves it at the 'x'. Fractional rows such as 4.5 are accepted.
        if (end == rows[i] || *end != '\0') {
            std::fprintf(stderr, "tracktool: row '%s' is not a number\n", rows[i]);
            status = 1;
            continue;
        }
        // Repeats the row as it was typed. Nine significant digits identify any float, though not
        // in the shortest form: 1.1 prints as 1.10000002, where a dump writes 1.1.
        std::printf("%s\t%.9g\n", rows[i], double(sync_track_value(&track, row)));
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    globalLog = std::make_unique<LogSink>(); // the engine's track code reports through it
    // Without arguments the command is empty, matches nothing below and ends at the usage text
    // with status 2.
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // argc counts the program name and the command too, so two paths make 4. A known command with
    // the wrong number of arguments falls through to the usage text.
    if (command == "compile" && argc == 4)
        return compile(argv[2], argv[3]);
    if (command == "dump" && (argc == 3 || argc == 4))
        return dump(argv[2], argc == 4 ? argv[3] : nullptr);
    // The rows start after the program name, the command and the track file: "value t.track 0 8"
    // has an argc of 5 and leaves two rows.
    if (command == "value" && argc >= 4)
        return values(argv[2], argv + 3, argc - 3);
    std::fputs(kUsage, stderr);
    return 2;
}
