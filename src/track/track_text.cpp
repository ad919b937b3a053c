/*
 * Turns readable key lists into keys and back. Reading handles one line at a time: it cuts the
 * comment, splits the rest at white space, checks the three fields from left to right and then the
 * row order. A bad line adds one error and is skipped, so one pass reports them all and the keys
 * can be non-empty beside errors; callers need to look at both.
 */
#include "track/track_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

// The whole token must be used up and fit in 32 bits: "16x", "+16" and "3000000000" are all
// refused.
bool parseRow(const std::string& token, int32_t& row)
{
    const char* end = token.data() + token.size();
    const auto [ptr, ec] = std::from_chars(token.data(), end, row);
    return ec == std::errc() && ptr == end;
}

// The nearest float. strtof reports ERANGE for subnormal results too, which are
// values like any other (formatTrackText writes them), so only an overflow to
// infinity is refused.
bool parseValue(const std::string& token, float& value)
{
    // `end` shows how far the number reached, so "1.5x" is refused; "nan" parses but fails the
    // finite test.
    char* end = nullptr;
    value = std::strtof(token.c_str(), &end);
    return end == token.c_str() + token.size() && std::isfinite(value);
}

} // namespace

TrackText parseTrackText(const std::string& text, const std::string& fileName)
{
    TrackText result;
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    int previousLine = 0;
    auto fail = [&](const std::string& message) {
        result.errors.push_back(fileName + ":" + std::to_string(lineNumber) + ": " + message);
    };

    while (std::getline(lines, line)) {
        ++lineNumber;
        const size_t comment = line.find('#');
        if (comment != std::string::npos)
            line.erase(comment);
        // Splitting at white space accepts tabs and runs of spaces, and drops the carriage return
        // of a Windows line ending.
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string word; words >> word;)
            fields.push_back(word);
        if (fields.empty())
            continue;
        if (fields.size() != 3) {
            fail("expected 'row value interpolation', found " + std::to_string(fields.size()) + " field" +
                 (fields.size() == 1 ? "" : "s"));
            continue;
        }

        SyncKey key{};
        if (!parseRow(fields[0], key.row)) {
            fail("row '" + fields[0] + "' is not a 32-bit integer");
            continue;
        }
        if (!parseValue(fields[1], key.value)) {
            fail("value '" + fields[1] + "' is not a finite number");
            continue;
        }
        key.type = sync_key_type_from_name(fields[2].c_str());
        if (key.type < 0) {
            fail("unknown interpolation '" + fields[2] + "' (use step, linear, smooth or ramp)");
            continue;
        }
        // Compared with the last accepted key, not the last line: in rows 0, 16, 8, 12, 20 both 8
        // and 12 are refused and 20 is taken.
        if (!result.keys.empty() && key.row <= result.keys.back().row) {
            fail("row " + std::to_string(key.row) + " does not come after row " +
                 std::to_string(result.keys.back().row) + " of line " + std::to_string(previousLine) +
                 " (rows must be strictly ascending)");
            continue;
        }
        result.keys.push_back(key);
        previousLine = lineNumber;
    }
    return result;
}

std::string formatTrackText(const std::vector<SyncKey>& keys)
{
    std::string out = "# row\tvalue\tinterpolation\n";
    char line[96];
    for (const SyncKey& key : keys) {
        const char* name = sync_key_type_name(key.type);
        // Nine significant digits tell any two floats apart: 0.1f is written as 0.100000001.
        if (name)
            std::snprintf(line, sizeof line, "%d\t%.9g\t%s\n", key.row, double(key.value), name);
        else
            std::snprintf(line, sizeof line, "%d\t%.9g\t%d\n", key.row, double(key.value), key.type);
        out += line;
    }
    return out;
}
