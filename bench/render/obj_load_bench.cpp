// OBJ loading speed: the engine's parser (text to vertex and index arrays, vertex
// sharing included) against tinyobjloader parsing the same text, on generated tori
// of more than a million triangles. Both read the text in place from memory. Each
// case runs both parsers once (the first run, printed, also pays for the process's
// first use of that much memory), then several rounds in alternating order; prints
// the spread, the page faults per parse and the median CPU times and their ratio.
#define TINYOBJLOADER_IMPLEMENTATION
#include <tiny_obj_loader.h>

#include "render/obj_loader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <streambuf>
#include <sys/resource.h>
#include <string>
#include <vector>

namespace {

double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

long pageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// The cost of one parse: CPU time and the page faults taken on fresh memory.
struct Cost {
    double seconds = 0;
    long faults = 0;
};

// Measures `parse` (the result is freed outside the measurement).
template <typename Parse>
Cost measure(Parse parse)
{
    const long faults = pageFaults();
    const double start = cpuSeconds();
    parse();
    return {cpuSeconds() - start, pageFaults() - faults};
}

void appendFloats(std::string& text, const char* keyword, std::initializer_list<float> values)
{
    text += keyword;
    for (float value : values) {
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
        text += ' ';
        text.append(buffer, result.ptr);
    }
    text += '\n';
}

// A torus of rings x segments quads split into triangles, written the way exporters
// do: positions, texture coordinates with a seam, normals, then v/vt/vn faces.
// Smooth: one normal per position (corners share vertices). Faceted: one normal per
// triangle (every corner splits, so vertex sharing runs through the hash map).
std::string torusObj(int rings, int segments, bool faceted)
{
    const float pi = 3.14159265f;
    std::string text = "# generated torus\no torus\n";
    text.reserve(static_cast<size_t>(rings) * segments * (faceted ? 180 : 200));
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < segments; ++j) {
            const float a = 2 * pi * i / rings, b = 2 * pi * j / segments;
            appendFloats(text, "v",
                         {(1 + 0.3f * std::cos(b)) * std::cos(a), 0.3f * std::sin(b),
                          (1 + 0.3f * std::cos(b)) * std::sin(a)});
        }
    }
    for (int i = 0; i <= rings; ++i)
        for (int j = 0; j <= segments; ++j)
            appendFloats(text, "vt", {static_cast<float>(i) / rings, static_cast<float>(j) / segments});
    if (!faceted) {
        for (int i = 0; i < rings; ++i) {
            for (int j = 0; j < segments; ++j) {
                const float a = 2 * pi * i / rings, b = 2 * pi * j / segments;
                appendFloats(text, "vn", {std::cos(b) * std::cos(a), std::sin(b), std::cos(b) * std::sin(a)});
            }
        }
    } else {
        for (int t = 0; t < 2 * rings * segments; ++t) {
            const float a = pi * t / (rings * segments);
            appendFloats(text, "vn", {std::cos(a), 0.0f, std::sin(a)});
        }
    }
    text += "s 1\nusemtl torus\n";
    char line[160];
    int triangle = 0;
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < segments; ++j) {
            auto position = [&](int di, int dj) {
                return ((i + di) % rings) * segments + (j + dj) % segments + 1;
            };
            auto texcoord = [&](int di, int dj) { return (i + di) * (segments + 1) + j + dj + 1; };
            const int corners[2][3][2] = {{{0, 0}, {1, 0}, {1, 1}}, {{0, 0}, {1, 1}, {0, 1}}};
            for (const auto& tri : corners) {
                ++triangle;
                int n[3];
                for (int k = 0; k < 3; ++k)
                    n[k] = faceted ? triangle : position(tri[k][0], tri[k][1]);
                std::snprintf(line, sizeof line, "f %d/%d/%d %d/%d/%d %d/%d/%d\n",
                              position(tri[0][0], tri[0][1]), texcoord(tri[0][0], tri[0][1]), n[0],
                              position(tri[1][0], tri[1][1]), texcoord(tri[1][0], tri[1][1]), n[1],
                              position(tri[2][0], tri[2][1]), texcoord(tri[2][0], tri[2][1]), n[2]);
                text += line;
            }
        }
    }
    return text;
}

// The text as a read-only stream, without the copy that std::stringbuf (and so
// ObjReader::ParseFromString) makes: tinyobjloader reads the same bytes in place.
class MemoryBuffer : public std::streambuf {
public:
    explicit MemoryBuffer(const std::string& text)
    {
        char* begin = const_cast<char*>(text.data());
        setg(begin, begin, begin + text.size());
    }
};

struct Counts {
    size_t triangles = 0;
    size_t vertices = 0;
};

// One parse by the engine.
Cost timeEngine(const std::string& text, Counts& counts)
{
    ObjGeometry geometry;
    std::string error;
    bool parsed = false;
    const Cost cost = measure([&] { parsed = parseWavefrontObj(text, "torus.obj", geometry, error); });
    if (!parsed) {
        std::printf("engine parser failed: %s\n", error.c_str());
        std::exit(1);
    }
    counts = {geometry.indices.size() / 3, geometry.vertices.size()};
    return cost;
}

// One parse by tinyobjloader, triangulating as the engine does.
Cost timePeer(const std::string& text, size_t& corners)
{
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warning, error;
    MemoryBuffer buffer(text);
    std::istream in(&buffer);
    bool parsed = false;
    const Cost cost = measure([&] {
        parsed = tinyobj::LoadObj(&attrib, &shapes, &materials, &warning, &error, &in, nullptr,
                                  /*triangulate=*/true, /*default_vcols_fallback=*/false);
    });
    if (!parsed) {
        std::printf("tinyobjloader failed: %s\n", error.c_str());
        std::exit(1);
    }
    corners = 0;
    for (const tinyobj::shape_t& shape : shapes)
        corners += shape.mesh.indices.size();
    return cost;
}

struct Figures {
    std::vector<double> ms;
    std::vector<double> faults;
    void add(const Cost& cost)
    {
        ms.push_back(cost.seconds * 1e3);
        faults.push_back(static_cast<double>(cost.faults));
    }
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void compare(const char* label, const std::string& text, int rounds)
{
    Counts counts;
    size_t corners = 0;
    // The first parse of each also pays for the process's first use of that much memory.
    const Cost firstOurs = timeEngine(text, counts);
    const Cost firstTheirs = timePeer(text, corners);
    Figures ours, theirs;
    for (int round = 0; round < rounds; ++round) {
        // Alternating order, so neither parser always runs on memory the other just freed.
        if (round % 2 == 0)
            ours.add(timeEngine(text, counts));
        theirs.add(timePeer(text, corners));
        if (round % 2 != 0)
            ours.add(timeEngine(text, counts));
    }
    std::printf("%-8s %.1f MB, %zu triangles, %zu vertices after sharing (tinyobjloader: %zu corners)\n",
                label, text.size() / 1e6, counts.triangles, counts.vertices, corners);
    std::printf("%-8s first run: engine %.0f ms, tinyobjloader %.0f ms\n", label, firstOurs.seconds * 1e3,
                firstTheirs.seconds * 1e3);
    std::printf("%-8s %d rounds: engine %.0f-%.0f ms, tinyobjloader %.0f-%.0f ms; page faults per parse: "
                "engine %.0f, tinyobjloader %.0f\n",
                label, rounds, *std::min_element(ours.ms.begin(), ours.ms.end()),
                *std::max_element(ours.ms.begin(), ours.ms.end()),
                *std::min_element(theirs.ms.begin(), theirs.ms.end()),
                *std::max_element(theirs.ms.begin(), theirs.ms.end()), median(ours.faults),
                median(theirs.faults));
    // The medians; tools/bench.sh reads this line.
    std::printf("%-8s engine %.0f ms, tinyobjloader %.0f ms, ratio %.2fx\n", label, median(ours.ms),
                median(theirs.ms), median(ours.ms) / median(theirs.ms));
}

} // namespace

int main(int argc, char** argv)
{
    // 1000 x 520 quads: 1 040 000 triangles. A first argument "smooth" or "faceted"
    // runs one case ("both": the two); a second sets the number of rounds (default 7).
    const std::string only = argc > 1 ? argv[1] : "both";
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    if (only == "both" || only == "smooth")
        compare("smooth", torusObj(1000, 520, false), rounds);
    if (only == "both" || only == "faceted")
        compare("faceted", torusObj(1000, 520, true), rounds);
    return 0;
}
