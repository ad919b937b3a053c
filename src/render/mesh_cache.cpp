/*
 * Replaces repeated OBJ parsing with a lookup on disk. readObjGeometry reads the text, tries load,
 * and after a miss parses and calls store. Both sides derive the file name and the header's hash
 * from the text, and load accepts a file only if its header, exact size, checksum and index range
 * all hold. The const methods change no member, so several threads can share one cache object.
 */
#include "render/mesh_cache.h"

#include <xxhash.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "fsys/read_file.h"
#include "fsys/replace_file.h"
#include "fsys/source.h"

namespace {

// Bump when the layout of a cache file or the parser's output changes: old files
// then no longer match and are parsed again.
constexpr uint32_t kVersion = 1;
constexpr char kMagic[8] = {'b', 'r', 'a', 's', 'k', 'm', 's', 'h'};

// Copied byte for byte to and from disk, in the machine's own byte order. The fields add up to 8 +
// 2 * 4 + 4 * 8 = 48 bytes, so there is no padding with unset bytes to enter the checksum.
struct Header {
    char magic[8];
    uint32_t version;
    uint32_t vertexSize;
    uint64_t sourceHashLow; // the file name says the same; checked against a renamed file
    uint64_t sourceHashHigh;
    uint64_t vertexCount;
    uint64_t indexCount;
};
static_assert(sizeof(Header) == 48);

// A file is the header, the vertices, the indices, then a hash of all of them.
size_t payloadSize(uint64_t vertexCount, uint64_t indexCount)
{
    // Four vertices and six indices give 48 + 4 * 52 + 6 * 4 = 280 bytes; the checksum after them
    // makes a file of 288. The products are not checked for overflow, so counts read from a file
    // must be bounded first.
    return sizeof(Header) + vertexCount * sizeof(MeshVertex) + indexCount * sizeof(uint32_t);
}

} // namespace

MeshCache::MeshCache(std::string directory)
    : directory(std::move(directory))
{
}

MeshCache MeshCache::fromEnvironment()
{
    std::string base;
    // Being set is enough here, so an empty value ends the search; the other two variables are
    // passed over when empty.
    if (const char* dir = std::getenv("BRASK_CACHE_DIR"))
        base = dir;
    else if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg)
        base = std::string(xdg) + "/brask";
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.cache/brask";
    const std::string directory = base.empty() ? std::string() : base + "/meshes";
    // Files a process killed while it wrote the cache left behind go once per start.
    static std::once_flag cleaned;
    if (!directory.empty())
        std::call_once(cleaned, [&] { fsys::removeStaleTemporaries(directory); });
    return MeshCache(directory);
}

std::string MeshCache::pathFor(std::string_view source) const
{
    if (directory.empty())
        return {};
    const XXH128_hash_t hash = XXH3_128bits(source.data(), source.size());
    // A slash, 32 hex digits, the extension and the terminator take 39 bytes.
    char name[48];
    std::snprintf(name, sizeof name, "/%016llx%016llx.mesh", static_cast<unsigned long long>(hash.high64),
                  static_cast<unsigned long long>(hash.low64));
    return directory + name;
}

bool MeshCache::load(std::string_view source, ObjGeometry& out) const
{
    if (directory.empty())
        return false;
    // Anything but a readable regular file of a sensible size is no entry.
    const fsys::FileRead file = fsys::readFile(pathFor(source), fsys::FileKind::MeshCache);
    if (!file)
        return false;
    const std::string& bytes = file.bytes;
    Header header;
    if (bytes.size() < sizeof header + sizeof(uint64_t))
        return false;
    std::memcpy(&header, bytes.data(), sizeof header);
    const XXH128_hash_t hash = XXH3_128bits(source.data(), source.size());
    if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0 || header.version != kVersion ||
        header.vertexSize != sizeof(MeshVertex) || header.sourceHashLow != hash.low64 ||
        header.sourceHashHigh != hash.high64)
        return false;
    // Counts that could not fit the file are damage, whatever the size says.
    if (header.vertexCount > bytes.size() / sizeof(MeshVertex) ||
        header.indexCount > bytes.size() / sizeof(uint32_t))
        return false;
    // With both counts bounded by the file size the products cannot wrap, so an exact match puts
    // the arrays and the checksum inside bytes.
    const size_t payload = payloadSize(header.vertexCount, header.indexCount);
    if (bytes.size() != payload + sizeof(uint64_t))
        return false;
    uint64_t checksum;
    std::memcpy(&checksum, bytes.data() + payload, sizeof checksum);
    if (checksum != XXH3_64bits(bytes.data(), payload))
        return false;

    // Filled as locals and moved out at the end, so a rejected file leaves out untouched.
    std::vector<MeshVertex> vertices(header.vertexCount);
    std::vector<uint32_t> indices(header.indexCount);
    const char* at = bytes.data() + sizeof header;
    std::memcpy(static_cast<void*>(vertices.data()), at, vertices.size() * sizeof(MeshVertex));
    at += vertices.size() * sizeof(MeshVertex);
    std::memcpy(indices.data(), at, indices.size() * sizeof(uint32_t));
    // The checksum only shows that the file is as it was written; an index beyond the vertices
    // would still make a draw read outside the vertex buffer.
    for (uint32_t index : indices)
        if (index >= vertices.size())
            return false;
    out.vertices = std::move(vertices);
    out.indices = std::move(indices);
    return true;
}

bool MeshCache::store(std::string_view source, const ObjGeometry& geometry) const
{
    if (directory.empty())
        return false;
    // A failure here needs no handling of its own, since the write below then fails and returns
    // false.
    std::error_code ignored;
    std::filesystem::create_directories(directory, ignored);
    const XXH128_hash_t hash = XXH3_128bits(source.data(), source.size());
    Header header{};
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    header.version = kVersion;
    header.vertexSize = sizeof(MeshVertex);
    header.sourceHashLow = hash.low64;
    header.sourceHashHigh = hash.high64;
    header.vertexCount = geometry.vertices.size();
    header.indexCount = geometry.indices.size();

    std::string bytes;
    bytes.reserve(payloadSize(header.vertexCount, header.indexCount) + sizeof(uint64_t));
    bytes.append(reinterpret_cast<const char*>(&header), sizeof header);
    bytes.append(reinterpret_cast<const char*>(geometry.vertices.data()),
                 geometry.vertices.size() * sizeof(MeshVertex));
    bytes.append(reinterpret_cast<const char*>(geometry.indices.data()),
                 geometry.indices.size() * sizeof(uint32_t));
    // Taken before it is appended, so it covers the same header, vertices and indices that load
    // hashes as the payload.
    const uint64_t checksum = XXH3_64bits(bytes.data(), bytes.size());
    bytes.append(reinterpret_cast<const char*>(&checksum), sizeof checksum);
    std::string error;
    return fsys::replaceFile(pathFor(source), bytes, error);
}

bool readObjGeometry(const std::string& path, const MeshCache& cache, ObjGeometry& out)
{
    const fsys::FileRead file = fsys::readFile(fsys::buildDataPath(path), fsys::FileKind::Mesh);
    if (!file)
        return false;
    const std::string& text = file.bytes;
    if (cache.load(text, out))
        return true;
    std::string error;
    if (!parseWavefrontObj(text, path, out, error))
        return false;
    // The result is ignored because out already holds the geometry: a failed write only means
    // parsing again next time.
    cache.store(text, out);
    return true;
}
