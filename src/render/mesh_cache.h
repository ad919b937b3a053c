// Parsed OBJ meshes kept on disk between runs, so a start-up reads vertex and
// index arrays instead of parsing text. A cache file is named after a hash of the
// OBJ text, so an edited file simply misses; the OBJ file stays the only source
// and a cache file that is missing, short or damaged is ignored (and rewritten).
#pragma once

#include <string>
#include <string_view>

#include "render/obj_loader.h"

class MeshCache {
public:
    // A cache in `directory` (created when first written to); an empty directory
    // makes a cache that never hits and never writes.
    explicit MeshCache(std::string directory);

    // The directory of the engine's caches: $BRASK_CACHE_DIR when set (set but
    // empty: no cache), else $XDG_CACHE_HOME/brask, else $HOME/.cache/brask;
    // meshes go in its meshes/ subdirectory.
    static MeshCache fromEnvironment();

    // The geometry parsed from `source` before, when the cache holds it intact.
    bool load(std::string_view source, ObjGeometry& out) const;
    // Keeps `geometry` as the parse of `source`; false when it cannot be written.
    bool store(std::string_view source, const ObjGeometry& geometry) const;
    // The file that holds the parse of `source` (empty without a directory).
    std::string pathFor(std::string_view source) const;

private:
    std::string directory;
};

// Reads the OBJ file `path` (relative to the asset source) and parses it, or takes
// the parse from `cache` when it holds one of this text (a fresh parse is stored
// there). Neither logs nor touches the GL, so it may run on any thread. False when
// the file cannot be read or parsed.
bool readObjGeometry(const std::string& path, const MeshCache& cache, ObjGeometry& out);
