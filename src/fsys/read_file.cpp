#include "fsys/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace fsys {

namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;

// What `mode` is, for the message refusing anything but a regular file.
const char* describeType(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISFIFO(mode))
        return "a named pipe (FIFO)";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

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

class Descriptor {
public:
    explicit Descriptor(int fd)
        : fd(fd)
    {
    }
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd; }

private:
    int fd;
};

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
    // Anything but a regular file is refused before it is opened at all (opening
    // some devices does something). O_NONBLOCK: should a named pipe take the
    // file's place meanwhile, opening it for reading would otherwise wait for a
    // writer, and no signal the engine handles ends that wait. The type is checked
    // again on the descriptor, so what was checked is what is read.
    struct stat before { };
    if (::stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode))
        return failed(path, std::string("is ") + describeType(before.st_mode) + ", not a file");
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0) {
        const int error = errno;
        return failed(path, std::strerror(error), error == ENOENT);
    }
    struct stat info { };
    if (::fstat(file.get(), &info) != 0)
        return failed(path, std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        return failed(path, std::string("is ") + describeType(info.st_mode) + ", not a file");
    const uint64_t limit = sizeLimit(kind);
    const auto size = static_cast<uint64_t>(info.st_size);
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
        const ssize_t n = ::read(file.get(), result.bytes.data() + done, result.bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failed(path, std::strerror(errno));
        }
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
