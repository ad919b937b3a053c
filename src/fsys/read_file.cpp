#include "fsys/read_file.h"

#include <algorithm>

#include "fsys/system.h"

namespace fsys {

namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;

FileRead failed(const std::string& path, const std::string& reason, bool missing = false)
{
    FileRead result;
    result.error = path + ": " + reason;
    result.reason = reason;
    result.missing = missing;
    return result;
}

std::string tooLarge(uint64_t size, FileKind kind)
{
    return "is " + std::to_string(size) + " bytes, more than the " + std::to_string(sizeLimit(kind)) + " a " +
        kindName(kind) + " may have";
}

} // namespace

uint64_t sizeLimit(FileKind kind)
{
    switch (kind) {
    case FileKind::Texture:
        return 512 * kMiB; // the largest image the decoders take, stored raw
    case FileKind::Mesh:
        return 1024 * kMiB;
    case FileKind::MeshCache:
        return 2048 * kMiB; // a parsed mesh of the largest OBJ text
    case FileKind::Track:
        return 64 * kMiB; // millions of keys
    case FileKind::KeyList:
        return 256 * kMiB;
    case FileKind::Song:
        return 1024 * kMiB; // an hour and more of uncompressed sound
    case FileKind::ShaderSource:
        return 16 * kMiB;
    case FileKind::Script:
        return 64 * kMiB;
    case FileKind::Data:
        return 1024 * kMiB;
    }
    return 0;
}

const char* kindName(FileKind kind)
{
    switch (kind) {
    case FileKind::Texture:
        return "texture";
    case FileKind::Mesh:
        return "mesh";
    case FileKind::MeshCache:
        return "mesh cache entry";
    case FileKind::Track:
        return "sync track";
    case FileKind::KeyList:
        return "key list";
    case FileKind::Song:
        return "song";
    case FileKind::ShaderSource:
        return "shader source";
    case FileKind::Script:
        return "script";
    case FileKind::Data:
        return "data file";
    }
    return "file";
}

FileRead readFile(const std::string& path, FileKind kind)
{
    if (path.empty())
        return failed(path, "no file named", true);
    ReadableFile file;
    std::string reason;
    bool missing = false;
    if (!file.open(path, reason, missing))
        return failed(path, reason, missing);
    const uint64_t limit = sizeLimit(kind);
    const uint64_t size = file.size();
    if (size > limit)
        return failed(path, tooLarge(size, kind));

    FileRead result;
    // The size is where reading starts, not where it stops: a file may be written
    // meanwhile, and some (in /proc) say 0. One byte past the limit is read at most.
    result.bytes.resize(static_cast<size_t>(size > 0 ? size : 4096));
    size_t done = 0;
    for (;;) {
        if (done == result.bytes.size()) {
            if (done > limit)
                return failed(path, tooLarge(done, kind));
            result.bytes.resize(static_cast<size_t>(std::min<uint64_t>(limit + 1, done * 2 + 4096)));
        }
        const int64_t n = file.read(result.bytes.data() + done, result.bytes.size() - done, reason);
        if (n < 0)
            return failed(path, reason);
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    if (done > limit)
        return failed(path, tooLarge(done, kind));
    result.bytes.resize(done);
    return result;
}

} // namespace fsys
