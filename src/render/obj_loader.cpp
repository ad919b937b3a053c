#include "render/obj_loader.h"

#include "fsys/file.h"
#include "host/log.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace {

// One face corner as indices into the attribute lists. Entry 0 of each list is a
// zero entry, so a missing texture coordinate or normal is index 0.
struct Corner {
    int32_t v = 0;
    int32_t vt = 0;
    int32_t vn = 0;
    bool operator==(const Corner&) const = default;
};

struct CornerHash {
    size_t operator()(const Corner& c) const
    {
        uint64_t h = static_cast<uint32_t>(c.v) * 0x9E3779B97F4A7C15ULL;
        h ^= static_cast<uint32_t>(c.vt) * 0xC2B2AE3D27D4EB4FULL + (h >> 29);
        h ^= static_cast<uint32_t>(c.vn) * 0x165667B19E3779F9ULL + (h >> 32);
        return static_cast<size_t>(h ^ (h >> 31));
    }
};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

class ObjParser {
public:
    ObjParser(std::string_view text, const std::string& path, ObjGeometry& out, std::string& error)
        : text(text)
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

    bool parseLine();
    bool parseFloat(float& value);
    bool parseIndex(List list, const char* corner, int32_t& index);
    bool parseCorner(Corner& corner);
    bool parseFace();
    uint32_t vertexFor(const Corner& corner);
    bool fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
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
        return static_cast<int32_t>(list == POSITIONS ? positions.size()
                                    : list == TEXCOORDS ? texcoords.size() : normals.size());
    }

    std::string_view text;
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
    // Vertex number + 1 of the first vertex made from each position (0: none yet);
    // answers most lookups without hashing. Every other vertex is in otherVertices.
    std::vector<uint32_t> firstVertexOfPosition;
    std::unordered_map<Corner, uint32_t, CornerHash> otherVertices;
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

bool ObjParser::run()
{
    out.vertices.clear();
    out.indices.clear();
    const char* next = text.data();
    const char* const textEnd = text.data() + text.size();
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

    out.vertices.resize(vertexCorners.size());
    for (size_t i = 0; i < vertexCorners.size(); ++i) {
        const Corner& c = vertexCorners[i];
        MeshVertex& vertex = out.vertices[i];
        vertex.position = glm::vec4(positions[c.v], 1.0f);
        vertex.normal = normals[c.vn];
        vertex.texcoord = texcoords[c.vt];
    }
    return true;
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
    const char* start = corner;
    const bool negative = cur < lineEnd && *cur == '-';
    if (negative)
        ++cur;
    if (cur == lineEnd || *cur < '0' || *cur > '9')
        return fail("malformed face corner '%s'", wordAt(start).c_str());
    int64_t value = 0;
    while (cur < lineEnd && *cur >= '0' && *cur <= '9') {
        value = value * 10 + (*cur - '0');
        if (value > INT32_MAX)
            return fail("index '%s' is out of range", wordAt(start).c_str());
        ++cur;
    }
    const int32_t size = listSize(list); // includes the zero entry
    if (value == 0)
        return fail("index 0 in '%s' (indices start at 1)", wordAt(start).c_str());
    if (negative) {
        // Relative to the entries read so far: -1 is the last one.
        if (value >= size)
            return fail("relative %s index -%lld in '%s' reaches before the first of the %d %s so far",
                        itemNames[list], static_cast<long long>(value), wordAt(start).c_str(), size - 1,
                        listNames[list]);
        index = size - static_cast<int32_t>(value);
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
        uint32_t& first = firstVertexOfPosition[corner.v];
        if (first != 0 && vertexCorners[first - 1] == corner)
            return first - 1;
        if (first == 0) {
            // A corner that named this position before it was read sits in the map.
            if (forwardReferences) {
                auto found = otherVertices.find(corner);
                if (found != otherVertices.end())
                    return found->second;
            }
            first = count + 1;
            vertexCorners.push_back(corner);
            return count;
        }
    }
    auto [entry, inserted] = otherVertices.try_emplace(corner, count);
    if (inserted)
        vertexCorners.push_back(corner);
    return entry->second;
}

} // namespace

bool parseWavefrontObj(std::string_view text, const std::string& path, ObjGeometry& out, std::string& error)
{
    return ObjParser(text, path, out, error).run();
}

std::unique_ptr<Mesh> loadWavefrontObj(const std::string& path)
{
    fsys::File file(path);
    globalLog->debug("Loading %s", path.c_str());
    ObjGeometry geometry;
    std::string error;
    if (!parseWavefrontObj(std::string_view(file.getData(), static_cast<size_t>(file.getSize())), path, geometry,
                           error))
        globalLog->error("%s", error.c_str());
    return std::make_unique<Mesh>(texturedVertexLayout(), std::move(geometry.vertices), std::move(geometry.indices));
}
