// Wavefront OBJ text to vertex and index arrays, without touching the GL.
// loadWavefrontObj (mesh.h) reads the file through the asset source and
// uploads the result.
#pragma once

#include "render/mesh.h"

#include <string>
#include <string_view>
#include <vector>

struct ObjGeometry {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices; // three per triangle
};

// Parses OBJ text: v, vt and vn lines and f lines whose corners are v, v/vt, v//vn
// or v/vt/vn, with 1-based or negative (relative) indices; polygons become fans of
// triangles. Corners with equal index triples share a vertex. Other lines are ignored.
// On failure answers false and sets `error` to "<path>:<line>: <reason>".
bool parseWavefrontObj(std::string_view text, const std::string& path, ObjGeometry& out, std::string& error);
