// OBJ loading speed: the engine's parser (text to vertex and index arrays, vertex
// sharing included) against tinyobjloader parsing the same text, on generated tori
// of more than a million triangles. One run each; prints CPU times and their ratio.
#define TINYOBJLOADER_IMPLEMENTATION
#include <tiny_obj_loader.h>

#include "render/obj_loader.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>

namespace {

double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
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

void compare(const char* label, const std::string& text)
{
    double start = cpuSeconds();
    ObjGeometry geometry;
    std::string error;
    if (!parseWavefrontObj(text, "torus.obj", geometry, error)) {
        std::printf("engine parser failed: %s\n", error.c_str());
        return;
    }
    const double ours = cpuSeconds() - start;

    start = cpuSeconds();
    tinyobj::ObjReaderConfig config;
    config.triangulate = true;
    config.vertex_color = false;
    tinyobj::ObjReader reader;
    const bool parsed = reader.ParseFromString(text, "", config);
    const double theirs = cpuSeconds() - start;
    if (!parsed) {
        std::printf("tinyobjloader failed: %s\n", reader.Error().c_str());
        return;
    }
    size_t theirIndices = 0;
    for (const tinyobj::shape_t& shape : reader.GetShapes())
        theirIndices += shape.mesh.indices.size();

    std::printf("%-8s %.1f MB, %zu triangles, %zu vertices after sharing (tinyobjloader: %zu corners)\n",
                label, text.size() / 1e6, geometry.indices.size() / 3, geometry.vertices.size(),
                theirIndices);
    std::printf("%-8s engine %.0f ms, tinyobjloader %.0f ms, ratio %.2fx\n", label, ours * 1e3, theirs * 1e3,
                ours / theirs);
}

} // namespace

int main(int argc, char** argv)
{
    // 1000 x 520 quads: 1 040 000 triangles. An argument "smooth" or "faceted" runs one case.
    const std::string only = argc > 1 ? argv[1] : "";
    if (only.empty() || only == "smooth")
        compare("smooth", torusObj(1000, 520, false));
    if (only.empty() || only == "faceted")
        compare("faceted", torusObj(1000, 520, true));
    return 0;
}
