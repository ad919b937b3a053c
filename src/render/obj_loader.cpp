#include "render/obj_loader.h"

#include "core/log.h"
#include "render/large_array.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// One face corner as indices into the attribute lists. Entry 0 of each list is a
// zero entry, so a missing texture coordinate or normal is index 0.
struct Corner {
    int32_t v = 0;
    int32_t vt = 0;
    int32_t vn = 0;
    bool operator==(const Corner&) const = default;
};

size_t hashCorner(const Corner& c)
{
    uint64_t h = static_cast<uint32_t>(c.v) * 0x9E3779B97F4A7C15ULL;
    h ^= (static_cast<uint64_t>(static_cast<uint32_t>(c.vt)) << 32 | static_cast<uint32_t>(c.vn)) *
        0xC2B2AE3D27D4EB4FULL;
    return static_cast<size_t>(h ^ (h >> 29));
}

// A hash map from corner to vertex number with open addressing. Slots hold vertex
// number + 1 (0: empty); the keys are the corners the vertices were made from, so a
// slot costs four bytes and growing never allocates per entry.
class VertexTable {
public:
    explicit VertexTable(const std::vector<Corner>& corners)
        : corners(corners)
    {
    }

    // The vertex made from `corner`; `vertex` is entered for it when there is none yet.
    uint32_t findOrInsert(const Corner& corner, uint32_t vertex)
    {
        if ((entries + 1) * 2 > slots.size())
            grow();
        for (size_t i = hashCorner(corner) & mask;; i = (i + 1) & mask) {
            if (slots[i] == 0) {
                slots[i] = vertex + 1;
                ++entries;
                return vertex;
            }
            if (corners[slots[i] - 1] == corner)
                return slots[i] - 1;
        }
    }

    // The vertex made from `corner`, or -1.
    int64_t find(const Corner& corner) const
    {
        if (slots.empty())
            return -1;
        for (size_t i = hashCorner(corner) & mask; slots[i] != 0; i = (i + 1) & mask)
            if (corners[slots[i] - 1] == corner)
                return slots[i] - 1;
        return -1;
    }

private:
    void grow()
    {
        std::vector<uint32_t> old = std::move(slots);
        slots.assign(old.empty() ? 1024 : old.size() * 2, 0);
        mask = slots.size() - 1;
        for (uint32_t slot : old) {
            if (slot == 0)
                continue;
            size_t i = hashCorner(corners[slot - 1]) & mask;
            while (slots[i] != 0)
                i = (i + 1) & mask;
            slots[i] = slot;
        }
    }

    const std::vector<Corner>& corners;
    std::vector<uint32_t> slots;
    size_t mask = 0;
    size_t entries = 0;
};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

bool isDigit(char c)
{
    return static_cast<unsigned char>(c - '0') < 10;
}

static_assert(std::endian::native == std::endian::little,
              "readDigits reads the first character as the low byte");

// Reads the run of decimal digits at `p` into `value`; answers where the run ends.
// Runs longer than fits an int32 stop early with a value above INT32_MAX. Indices
// and the parts of coordinates are short runs, so where eight bytes can be read,
// the run is found and converted a word at a time instead of a branch per digit.
const char* readDigits(const char* p, const char* textEnd, uint64_t& value)
{
    if (textEnd - p >= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        word ^= 0x3030303030303030; // digits become bytes 0 to 9, nothing else does
        const uint64_t notDigits = (word | (word + 0x0606060606060606)) & 0xF0F0F0F0F0F0F0F0;
        if (notDigits != 0) {
            const int count = std::countr_zero(notDigits) / 8;
            if (count == 0) {
                value = 0;
                return p;
            }
            // The digits alone, as eight with leading zeros; then pairs, fours and all eight combined.
            word <<= 64 - 8 * count;
            word = (word * 10 + (word >> 8)) & 0x00FF00FF00FF00FF;
            word = (word * 100 + (word >> 16)) & 0x0000FFFF0000FFFF;
            value = (word * 10000 + (word >> 32)) & 0xFFFFFFFF;
            return p + count;
        }
    }
    value = 0;
    for (; p < textEnd && isDigit(*p) && value <= INT32_MAX; ++p)
        value = value * 10 + static_cast<uint64_t>(*p - '0');
    return p;
}

// Reads a short decimal, [-]digits[.digits] ending the word, whose digits fit a float's
// 24-bit significand with at most ten after the point: the digits as an integer and the
// power of ten are then both exact floats, so one division gives the correctly rounded
// value, the same float std::from_chars gives. Most numbers exporters write ("-0.707107")
// are of this kind. Answers false, leaving `at` alone, for any other spelling.
bool parseShortDecimal(const char*& at, const char* textEnd, float& value)
{
    static constexpr uint64_t kPowers[] = {1,       10,       100,       1000,       10000,      100000,
                                           1000000, 10000000, 100000000, 1000000000, 10000000000};
    static constexpr float kFloatPowers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                             1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    constexpr uint64_t kLargestExact = 1u << 24;
    const bool negative = *at == '-';
    const char* const integerStart = at + negative;
    uint64_t integer = 0, fraction = 0;
    const char* p = readDigits(integerStart, textEnd, integer);
    const bool anyIntegerDigit = p != integerStart;
    size_t fractionDigits = 0;
    if (p < textEnd && *p == '.') {
        const char* const fractionStart = p + 1;
        p = readDigits(fractionStart, textEnd, fraction);
        fractionDigits = static_cast<size_t>(p - fractionStart);
    }
    const bool wordEnds = p == textEnd || isSpace(*p) || *p == '\n';
    if (!(anyIntegerDigit || fractionDigits > 0) || !wordEnds || fractionDigits > 10 ||
        integer > kLargestExact)
        return false;
    const uint64_t digits = integer * kPowers[fractionDigits] + fraction;
    if (digits > kLargestExact)
        return false;
    const float magnitude = static_cast<float>(digits) / kFloatPowers[fractionDigits];
    value = negative ? -magnitude : magnitude;
    at = p;
    return true;
}

class ObjParser {
public:
    ObjParser(std::string_view text, const std::string& path, ObjGeometry& out, std::string& error)
        : text(text)
        , textEnd(text.data() + text.size())
        , path(path)
        , out(out)
        , error(error)
    {
    }

    bool run();

private:
    enum List { POSITIONS, TEXCOORDS, NORMALS };
    static constexpr const char* itemNames[3] = {"position", "texture coordinate", "normal"};
    static constexpr const char* listNames[3] = {"positions", "texture coordinates", "normals"};

    void reserve();
    bool parseLine();
    bool parseFloat(float& value);
    // Any spelling of a number std::from_chars reads, and the errors of the others.
    bool parseFloatSlowly(float& value);
    bool parseIndex(List list, const char* corner, int32_t& index);
    // The error of an index that is missing, zero, too large or reaches before the list.
    bool indexError(List list, const char* corner, const char* digits, uint64_t value);
    bool parseCorner(Corner& corner);
    bool parseFace();
    uint32_t vertexFor(const Corner& corner);
    MeshVertex makeVertex(const Corner& corner) const;
    // Enters the vertex of a corner that has none yet.
    void addVertex(const Corner& corner);
    bool fail(const char* format, ...) BRASK_PRINTF_FORMAT(2, 3);
    // The word at `at`, cut short, for error messages.
    std::string wordAt(const char* at) const;
    void skipSpace()
    {
        while (cur < lineEnd && isSpace(*cur))
            ++cur;
    }
    bool atWordEnd() const { return cur == lineEnd || isSpace(*cur); }
    int32_t listSize(List list) const
    {
        return static_cast<int32_t>(list == POSITIONS       ? positions.size()
                                        : list == TEXCOORDS ? texcoords.size()
                                                            : normals.size());
    }

    std::string_view text;
    const char* const textEnd;
    const std::string& path;
    ObjGeometry& out;
    std::string& error;

    const char* cur = nullptr;
    const char* lineEnd = nullptr;
    int lineNumber = 0;

    std::vector<glm::vec3> positions{glm::vec3(0.0f)};
    std::vector<glm::vec2> texcoords{glm::vec2(0.0f)};
    std::vector<glm::vec3> normals{glm::vec3(0.0f)};

    // The corner each vertex was made from, in vertex order.
    std::vector<Corner> vertexCorners;
    // Vertices are found by corner through a hash map whose buckets are the position
    // indices: a chain per position of the vertices made from it (links are vertex
    // number + 1, 0 ends a chain). Neighbouring faces share positions, so these lookups
    // stay in cache. A position with more than kChainLimit vertices, or a corner naming
    // a position not read yet, goes to the open-addressed otherVertices instead.
    static constexpr int kChainLimit = 16;
    std::vector<uint32_t> firstVertexOfPosition;
    std::vector<uint32_t> nextWithSamePosition;
    VertexTable otherVertices{vertexCorners};
    bool forwardReferences = false;
    std::vector<uint32_t> polygon;

    // Indices beyond a list at the time of their face must be within it by the end of the file.
    int32_t largestForwardIndex[3] = {0, 0, 0};
    int largestForwardLine[3] = {0, 0, 0};
};

bool ObjParser::fail(const char* format, ...)
{
    char reason[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(reason, sizeof reason, format, args);
    va_end(args);
    error = path + ":" + std::to_string(lineNumber) + ": " + reason;
    return false;
}

std::string ObjParser::wordAt(const char* at) const
{
    const char* end = at;
    while (end < lineEnd && !isSpace(*end) && end - at < 40)
        ++end;
    return std::string(at, end);
}

void ObjParser::reserve()
{
    // One quick pass counts the lines of each kind, so the arrays of a large mesh are
    // allocated once instead of being copied as they grow.
    size_t counts[4] = {0, 0, 0, 0}; // v, vt, vn, f
    const char* next = text.data();
    while (next < textEnd) {
        while (next < textEnd && isSpace(*next))
            ++next;
        if (textEnd - next >= 2) {
            if (next[0] == 'v' && isSpace(next[1]))
                ++counts[0];
            else if (next[0] == 'v' && next[1] == 't')
                ++counts[1];
            else if (next[0] == 'v' && next[1] == 'n')
                ++counts[2];
            else if (next[0] == 'f')
                ++counts[3];
        }
        const void* newline = std::memchr(next, '\n', static_cast<size_t>(textEnd - next));
        next = newline ? static_cast<const char*>(newline) + 1 : textEnd;
    }
    reserveToFill(positions, counts[0] + 1);
    reserveToFill(texcoords, counts[1] + 1);
    reserveToFill(normals, counts[2] + 1);
    reserveToFill(firstVertexOfPosition, counts[0] + 1);
    // Most faces are triangles; at most three new vertices each.
    reserveToFill(out.indices, counts[3] * 3);
    reserveToFill(vertexCorners, counts[3] * 3);
    reserveToFill(nextWithSamePosition, counts[3] * 3);
    reserveToFill(out.vertices, counts[3] * 3);
}

bool ObjParser::run()
{
    out.vertices.clear();
    out.indices.clear();
    reserve();
    const char* next = text.data();
    while (next < textEnd) {
        ++lineNumber;
        cur = next;
        const void* newline = std::memchr(next, '\n', static_cast<size_t>(textEnd - next));
        lineEnd = newline ? static_cast<const char*>(newline) : textEnd;
        next = lineEnd + 1;
        if (!parseLine())
            return false;
    }

    for (int list = 0; list < 3; ++list) {
        if (largestForwardIndex[list] >= listSize(static_cast<List>(list))) {
            lineNumber = largestForwardLine[list];
            return fail("%s index %d is beyond the %d %s of the file", itemNames[list],
                        largestForwardIndex[list], listSize(static_cast<List>(list)) - 1, listNames[list]);
        }
    }

    // Vertices were built as they were made, up to the first corner naming an
    // entry not read yet; after one, every vertex is built here instead.
    if (forwardReferences) {
        out.vertices.clear();
        for (const Corner& c : vertexCorners)
            out.vertices.push_back(makeVertex(c));
    }
    return true;
}

MeshVertex ObjParser::makeVertex(const Corner& c) const
{
    MeshVertex vertex;
    vertex.position = glm::vec4(positions[c.v], 1.0f);
    vertex.normal = normals[c.vn];
    vertex.texcoord = texcoords[c.vt];
    return vertex;
}

void ObjParser::addVertex(const Corner& corner)
{
    vertexCorners.push_back(corner);
    if (!forwardReferences)
        out.vertices.push_back(makeVertex(corner));
}

bool ObjParser::parseLine()
{
    skipSpace();
    const char* keyword = cur;
    while (cur < lineEnd && !isSpace(*cur))
        ++cur;
    const size_t length = static_cast<size_t>(cur - keyword);
    if (length == 0 || keyword[0] == '#')
        return true;

    if (keyword[0] == 'f' && length == 1)
        return parseFace();
    if (keyword[0] != 'v')
        return true; // objects, groups, smoothing, materials, lines: not used
    if (length == 1) {
        glm::vec3 p;
        if (!parseFloat(p.x) || !parseFloat(p.y) || !parseFloat(p.z))
            return false;
        positions.push_back(p); // a w or vertex colour after x y z is ignored
    } else if (length == 2 && keyword[1] == 'n') {
        glm::vec3 n;
        if (!parseFloat(n.x) || !parseFloat(n.y) || !parseFloat(n.z))
            return false;
        normals.push_back(n);
    } else if (length == 2 && keyword[1] == 't') {
        glm::vec2 t;
        if (!parseFloat(t.x))
            return false;
        skipSpace();
        if (cur < lineEnd && *cur != '#' && !parseFloat(t.y))
            return false;
        texcoords.push_back(t); // a third coordinate is ignored
    }
    return true;
}

bool ObjParser::parseFloat(float& value)
{
    skipSpace();
    if (cur < lineEnd && *cur != '#' && parseShortDecimal(cur, textEnd, value))
        return true;
    return parseFloatSlowly(value);
}

bool ObjParser::parseFloatSlowly(float& value)
{
    if (cur == lineEnd || *cur == '#')
        return fail("a number is missing");
    const char* start = cur;
    const char* first = (*cur == '+') ? cur + 1 : cur;
    const auto [end, ec] = std::from_chars(first, lineEnd, value);
    cur = end;
    if (ec == std::errc::result_out_of_range)
        return fail("number '%s' is out of range", wordAt(start).c_str());
    if (ec != std::errc() || !atWordEnd())
        return fail("malformed number '%s'", wordAt(start).c_str());
    return true;
}

bool ObjParser::parseIndex(List list, const char* corner, int32_t& index)
{
    const bool negative = cur < lineEnd && *cur == '-';
    cur += negative;
    const char* const digits = cur;
    uint64_t value;
    cur = readDigits(cur, textEnd, value);
    const int32_t size = listSize(list); // includes the zero entry
    if (value == 0 || value > INT32_MAX || (negative && value >= static_cast<uint64_t>(size)))
        return indexError(list, corner, digits, value);
    if (negative) {
        index = size - static_cast<int32_t>(value); // relative to the entries read so far: -1 is the last
        return true;
    }
    index = static_cast<int32_t>(value);
    if (index >= size && index > largestForwardIndex[list]) {
        largestForwardIndex[list] = index;
        largestForwardLine[list] = lineNumber;
        forwardReferences = true;
    }
    return true;
}

bool ObjParser::indexError(List list, const char* corner, const char* digits, uint64_t value)
{
    if (digits == cur)
        return fail("malformed face corner '%s'", wordAt(corner).c_str());
    if (value > INT32_MAX)
        return fail("index '%s' is out of range", wordAt(corner).c_str());
    if (value == 0)
        return fail("index 0 in '%s' (indices start at 1)", wordAt(corner).c_str());
    // What is left: a relative index reaching before the first entry.
    return fail("relative %s index -%llu in '%s' reaches before the first of the %d %s so far",
                itemNames[list], static_cast<unsigned long long>(value), wordAt(corner).c_str(),
                listSize(list) - 1, listNames[list]);
}

bool ObjParser::parseCorner(Corner& corner)
{
    const char* start = cur;
    corner = Corner();
    if (!parseIndex(POSITIONS, start, corner.v))
        return false;
    if (cur < lineEnd && *cur == '/') {
        ++cur;
        if (cur < lineEnd && *cur != '/' && !parseIndex(TEXCOORDS, start, corner.vt))
            return false;
        if (cur < lineEnd && *cur == '/') {
            ++cur;
            if (!parseIndex(NORMALS, start, corner.vn))
                return false;
        } else if (corner.vt == 0) {
            return fail("malformed face corner '%s'", wordAt(start).c_str()); // "v/" alone
        }
    }
    if (!atWordEnd())
        return fail("malformed face corner '%s'", wordAt(start).c_str());
    return true;
}

bool ObjParser::parseFace()
{
    polygon.clear();
    for (;;) {
        skipSpace();
        if (cur == lineEnd || *cur == '#')
            break;
        Corner corner;
        if (!parseCorner(corner))
            return false;
        polygon.push_back(vertexFor(corner));
    }
    if (polygon.size() < 3)
        return fail("a face needs at least three corners, this one has %zu", polygon.size());
    // Polygons become a fan of triangles around their first corner.
    for (size_t i = 1; i + 1 < polygon.size(); ++i) {
        out.indices.push_back(polygon[0]);
        out.indices.push_back(polygon[i]);
        out.indices.push_back(polygon[i + 1]);
    }
    return true;
}

uint32_t ObjParser::vertexFor(const Corner& corner)
{
    if (firstVertexOfPosition.size() < positions.size())
        firstVertexOfPosition.resize(positions.size(), 0);
    const auto count = static_cast<uint32_t>(vertexCorners.size());
    if (static_cast<size_t>(corner.v) < firstVertexOfPosition.size()) {
        uint32_t& head = firstVertexOfPosition[corner.v];
        int length = 0;
        for (uint32_t link = head; link != 0; link = nextWithSamePosition[link - 1], ++length)
            if (vertexCorners[link - 1] == corner)
                return link - 1;
        if (length < kChainLimit) {
            // A corner that named this position before it was read sits in the table.
            if (forwardReferences) {
                const int64_t found = otherVertices.find(corner);
                if (found >= 0)
                    return static_cast<uint32_t>(found);
            }
            addVertex(corner);
            nextWithSamePosition.push_back(head);
            head = count + 1;
            return count;
        }
    }
    // The table reads keys from vertexCorners, so the corner is in place before the lookup.
    vertexCorners.push_back(corner);
    nextWithSamePosition.push_back(0);
    const uint32_t vertex = otherVertices.findOrInsert(corner, count);
    if (vertex != count) {
        vertexCorners.pop_back();
        nextWithSamePosition.pop_back();
    } else if (!forwardReferences) {
        out.vertices.push_back(makeVertex(corner));
    }
    return vertex;
}

} // namespace

bool parseWavefrontObj(std::string_view text, const std::string& path, ObjGeometry& out, std::string& error)
{
    // A byte order mark is no keyword: UTF-8's is skipped (its line stays line 1);
    // text in other encodings is refused by name rather than read as no lines at all.
    constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
    if (text.starts_with(kUtf8Mark))
        text.remove_prefix(kUtf8Mark.size());
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) {
        error = path + ":1: the file is UTF-16 (or UTF-32) text; OBJ files are read as UTF-8 or ASCII";
        return false;
    }
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos) {
        const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(nul), '\n');
        // ASCII in UTF-16 has a zero byte beside every character.
        const bool wide = text.size() >= 2 && (text[0] == '\0' || text[1] == '\0');
        error = path + ":" + std::to_string(line) + ": a NUL byte: " +
            (wide ? "the file looks like UTF-16 text; OBJ files are read as UTF-8 or ASCII"
                  : "OBJ files are text, this is not");
        return false;
    }
    return ObjParser(text, path, out, error).run();
}
