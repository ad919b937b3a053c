/*
 * Reads, writes and merges key lists as text. scanTrackText is the one reader: it notes the
 * offsets of each line and its fields and collects the keys and the errors. parseTrackText hands
 * on just those results, while mergeTrackText walks the scanned lines and the new keys side by
 * side in row order, copies lines whose key is unchanged byte for byte, and rewrites, drops or
 * adds the others. A text with errors is not merged at all. formatTrackText builds a list from
 * nothing.
 */
#include "sync/track_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

namespace {

constexpr size_t kNone = std::string::npos;

bool parseRow(std::string_view token, int32_t& row)
{
    // The whole token must be used up: "12.5" stops at the dot and is refused, as is a row outside
    // 32 bits.
    const char* end = token.data() + token.size();
    const auto [ptr, ec] = std::from_chars(token.data(), end, row);
    return ec == std::errc() && ptr == end;
}

// The nearest float. strtof reports ERANGE for subnormal results too, which are
// values like any other (formatTrackText writes them), so only an overflow to
// infinity is refused.
bool parseValue(const std::string& token, float& value)
{
    char* end = nullptr;
    // strtof needs the terminating zero, hence a string and not a view. Words such as "inf" and
    // "nan" parse but fail the finite test.
    value = std::strtof(token.c_str(), &end);
    return end == token.c_str() + token.size() && std::isfinite(value);
}

// What separates fields: the blanks of the C locale ('\n' ends the line).
bool isBlank(char c)
{
    // Counting '\r' as a blank is what lets lines ending in \r\n be read without a stray character
    // in the last field.
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

struct Span {
    size_t begin = 0;
    size_t end = 0;
};

// One line of a key list, as offsets into the text.
struct Line {
    size_t begin = 0;
    size_t end = 0; // the '\n' (or the text's end)
    bool newline = false;
    size_t comment = kNone; // the '#'
    size_t fieldCount = 0;
    Span fields[3];         // the first three fields
    bool key = false;       // a valid key line
};

// The nth line with `key` set belongs to the nth of parsed.keys; mergeTrackText pairs them by
// counting.
struct ScannedText {
    std::vector<Line> lines;
    TrackText parsed;
};

// Splits `text` into lines and fields and reads the keys, as parseTrackText
// answers them.
ScannedText scanTrackText(const std::string& text, const std::string& fileName)
{
    ScannedText scan;
    TrackText& result = scan.parsed;
    int previousLine = 0;
    size_t at = 0;
    int lineNumber = 0;
    while (at < text.size()) {
        ++lineNumber;
        Line line;
        line.begin = at;
        const size_t newline = text.find('\n', at);
        line.end = newline == kNone ? text.size() : newline;
        line.newline = newline != kNone;
        at = line.newline ? newline + 1 : text.size();
        const size_t hash = text.find('#', line.begin);
        // The search for '#' runs on past this line, so a hit counts only when it lies before
        // line.end.
        const size_t contentEnd = (hash != kNone && hash < line.end) ? hash : line.end;
        if (contentEnd < line.end)
            line.comment = contentEnd;

        std::string_view fields[4];
        for (size_t i = line.begin; i < contentEnd;) {
            if (isBlank(text[i])) {
                ++i;
                continue;
            }
            const size_t start = i;
            while (i < contentEnd && !isBlank(text[i]))
                ++i;
            if (line.fieldCount < 3)
                line.fields[line.fieldCount] = {start, i};
            if (line.fieldCount < 4)
                fields[line.fieldCount] = std::string_view(text).substr(start, i - start);
            ++line.fieldCount;
        }
        const size_t count = line.fieldCount;
        auto fail = [&](const std::string& message) {
            result.errors.push_back(fileName + ":" + std::to_string(lineNumber) + ": " + message);
        };
        if (count == 0) {
            scan.lines.push_back(line);
            continue;
        }
        if (count != 3) {
            fail("expected 'row value interpolation', found " + std::to_string(count) + " field" +
                 (count == 1 ? "" : "s"));
        } else {
            SyncKey key{};
            const std::string value(fields[1]);
            const std::string type(fields[2]);
            if (!parseRow(fields[0], key.row)) {
                fail("row '" + std::string(fields[0]) + "' is not a 32-bit integer");
            } else if (!parseValue(value, key.value)) {
                fail("value '" + value + "' is not a finite number");
            } else if ((key.type = sync_key_type_from_name(type.c_str())) < 0) {
                fail("unknown interpolation '" + type + "' (use step, linear, smooth or ramp)");
            } else if (!result.keys.empty() && key.row <= result.keys.back().row) {
                fail("row " + std::to_string(key.row) + " does not come after row " +
                     std::to_string(result.keys.back().row) + " of line " + std::to_string(previousLine) +
                     " (rows must be strictly ascending)");
            } else {
                // Only an accepted line moves the row that later ones must exceed: after rows 8
                // and 4, a 6 is held against 8 and fails too.
                result.keys.push_back(key);
                previousLine = lineNumber;
                line.key = true;
            }
        }
        scan.lines.push_back(line);
    }
    return scan;
}

std::string typeText(int type)
{
    const char* name = sync_key_type_name(type);
    return name ? name : std::to_string(type);
}

bool sameKey(const SyncKey& a, const SyncKey& b)
{
    return a.row == b.row && a.type == b.type && std::memcmp(&a.value, &b.value, sizeof a.value) == 0;
}

bool onlySpaces(std::string_view text)
{
    return text.find_first_not_of(' ') == std::string_view::npos;
}

// `line` (one line's text, offsets relative to its start) with the field at
// `field` replaced by `token`. When spaces alone pad the field out to what
// follows (more than one), they shrink or grow so that the next field or
// comment keeps its column (one space at least); a single space or tabs stay.
void replaceField(std::string& line, Span field, const std::string& token)
{
    size_t gapEnd = field.end;
    while (gapEnd < line.size() && isBlank(line[gapEnd]))
        ++gapEnd;
    const bool followed = gapEnd < line.size();
    const size_t gap = gapEnd - field.end;
    size_t newGap = gap;
    if (followed && gap > 1 && onlySpaces(std::string_view(line).substr(field.end, gap))) {
        // "0.5" and five spaces fill 8 columns, so "0.125" gets three spaces; a token of ten
        // characters would leave -2 and gets one.
        const int64_t wanted = int64_t(field.end - field.begin) + int64_t(gap) - int64_t(token.size());
        newGap = static_cast<size_t>(std::max<int64_t>(1, wanted));
    }
    // Unchanged gaps are copied, not rebuilt, which keeps tabs and a '\r' at the line's end.
    const std::string separator =
        newGap == gap ? line.substr(field.end, gap) : std::string(newGap, ' ');
    line.replace(field.begin, gapEnd - field.begin, token + separator);
}

} // namespace

TrackText parseTrackText(const std::string& text, const std::string& fileName)
{
    return std::move(scanTrackText(text, fileName).parsed);
}

std::string formatKeyValue(float value)
{
    char text[32];
    // to_chars gives the shortest text that reads back as the same float, so a finite value
    // survives saving and loading bit for bit.
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return ec == std::errc() ? std::string(text, end) : std::string("0");
}

std::string formatTrackText(const std::vector<SyncKey>& keys)
{
    std::string out = "# row\tvalue\tinterpolation\n";
    for (const SyncKey& key : keys)
        out += std::to_string(key.row) + "\t" + formatKeyValue(key.value) + "\t" + typeText(key.type) + "\n";
    return out;
}

// `keys` must be ascending, as each old row is compared only with the next key still to place.
MergedTrackText mergeTrackText(const std::string& text, const std::vector<SyncKey>& keys,
                               const std::string& fileName)
{
    MergedTrackText result;
    ScannedText scan = scanTrackText(text, fileName);
    if (!scan.parsed.errors.empty()) {
        result.errors = std::move(scan.parsed.errors);
        return result;
    }
    const std::vector<SyncKey>& old = scan.parsed.keys;
    // The file's own line ending for the lines written anew.
    const size_t firstNewline = text.find('\n');
    // The first line decides for the whole file; a text without any line break gets '\n'.
    const std::string eol = (firstNewline != kNone && firstNewline > 0 && text[firstNewline - 1] == '\r')
        ? "\r\n"
        : "\n";

    std::string& out = result.text;
    out.reserve(text.size() + 64 * (keys.size() > old.size() ? keys.size() - old.size() : 0) + 64);
    bool lineOpen = false; // the last line written has no line ending yet
    auto startLine = [&] {
        // A last line without a line ending is copied that way and completed only when another
        // line follows, so merging alone does not add a final line break.
        if (lineOpen)
            out += eol;
        lineOpen = false;
    };
    auto copyLine = [&](const Line& line) {
        startLine();
        out.append(text, line.begin, line.end - line.begin + (line.newline ? 1 : 0));
        lineOpen = !line.newline;
    };
    // A line for a new key, laid out like `layout` (a key line), or with tabs.
    auto newKeyLine = [&](const SyncKey& key, const Line* layout) {
        startLine();
        const std::string fields[3] = {std::to_string(key.row), formatKeyValue(key.value), typeText(key.type)};
        if (!layout) {
            out += fields[0] + "\t" + fields[1] + "\t" + fields[2] + eol;
            return;
        }
        const size_t lineStart = out.size();
        out.append(text, layout->begin, layout->fields[0].begin - layout->begin); // indentation
        for (int f = 0; f < 3; ++f) {
            out += fields[f];
            if (f == 2)
                break;
            const Span& here = layout->fields[f];
            const Span& next = layout->fields[f + 1];
            const std::string_view gap = std::string_view(text).substr(here.end, next.begin - here.end);
            if (gap.size() > 1 && onlySpaces(gap)) {
                // Aims for the column the next field has in the layout line. Under "10  0.5
                // step", row 1000 with value 2 gives "1000 2   step": the value slips from column
                // 4 to 5 after its one space, and the type is back at column 9.
                const size_t column = next.begin - layout->begin;
                const size_t written = out.size() - lineStart;
                out.append(column > written ? column - written : 1, ' ');
            } else {
                out += gap;
            }
        }
        out += eol;
    };

    size_t next = 0;     // the next of `keys` to place
    size_t oldIndex = 0; // the old key of the next key line
    for (const Line& line : scan.lines) {
        if (!line.key) {
            copyLine(line);
            continue;
        }
        const SyncKey& was = old[oldIndex];
        // Keys above the first old row go right before its line, below any comments that open the
        // file.
        if (oldIndex == 0)
            for (; next < keys.size() && keys[next].row < was.row; ++next)
                newKeyLine(keys[next], &line);
        // A key moved to another row counts as one removed and one added, so the comment on its
        // line stays behind in the old place.
        if (next < keys.size() && keys[next].row == was.row) {
            const SyncKey& now = keys[next++];
            if (sameKey(now, was)) {
                copyLine(line);
            } else {
                std::string changed = text.substr(line.begin, line.end - line.begin);
                const Span type{line.fields[2].begin - line.begin, line.fields[2].end - line.begin};
                const Span value{line.fields[1].begin - line.begin, line.fields[1].end - line.begin};
                // The type is replaced before the value because it lies further right; the other
                // order would shift the offsets in `type`.
                if (now.type != was.type)
                    replaceField(changed, type, typeText(now.type));
                if (std::memcmp(&now.value, &was.value, sizeof now.value) != 0)
                    replaceField(changed, value, formatKeyValue(now.value));
                startLine();
                out += changed;
                // A plain '\n' is enough here, as a '\r' is still part of `changed`.
                if (line.newline)
                    out += '\n';
                lineOpen = !line.newline;
            }
        } else if (line.comment != kNone) {
            // The key goes; the author's note on its line stays.
            startLine();
            // "  8 1 step # hit" becomes "  # hit". Without a comment the whole line is left out.
            out.append(text, line.begin, line.fields[0].begin - line.begin);
            out.append(text, line.comment, line.end - line.comment + (line.newline ? 1 : 0));
            lineOpen = !line.newline;
        }
        ++oldIndex;
        // The limit is above any 32-bit row, so the last key line takes all the remaining keys
        // after it.
        const int64_t below = oldIndex < old.size() ? int64_t(old[oldIndex].row)
                                                    : std::numeric_limits<int64_t>::max();
        // New keys follow the line of the old key above them, even a removed one, and come before
        // comments that lead to the next key.
        for (; next < keys.size() && keys[next].row < below; ++next)
            newKeyLine(keys[next], &line);
    }
    // Keys are left over only when the text has no key line at all, so there is no layout to
    // follow.
    for (; next < keys.size(); ++next)
        newKeyLine(keys[next], nullptr);
    return result;
}
