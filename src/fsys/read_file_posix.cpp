#include "fsys/system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fsys {

namespace {

// What `mode` is, for the message refusing anything but a regular file.
std::string refusal(mode_t mode)
{
    const char* what = S_ISDIR(mode)                    ? "a directory"
        : S_ISFIFO(mode)                                ? "a named pipe (FIFO)"
        : (S_ISCHR(mode) || S_ISBLK(mode))              ? "a device"
        : S_ISSOCK(mode)                                ? "a socket"
                                                        : "not a regular file";
    return std::string("is ") + what + ", not a file";
}

} // namespace

ReadableFile::~ReadableFile()
{
    if (handle >= 0)
        ::close(static_cast<int>(handle));
}

bool ReadableFile::open(const std::string& path, std::string& reason, bool& missing)
{
    missing = false;
    // Anything but a regular file is refused before it is opened at all (opening
    // some devices does something). O_NONBLOCK: should a named pipe take the
    // file's place meanwhile, opening it for reading would otherwise wait for a
    // writer, and no signal the engine handles ends that wait. The type is checked
    // again on the descriptor, so what was checked is what is read.
    struct stat before { };
    if (::stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) {
        reason = refusal(before.st_mode);
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        missing = errno == ENOENT;
        reason = std::strerror(errno);
        return false;
    }
    handle = fd;
    struct stat info { };
    if (::fstat(fd, &info) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        reason = refusal(info.st_mode);
        return false;
    }
    bytes = static_cast<uint64_t>(info.st_size);
    return true;
}

int64_t ReadableFile::read(char* out, size_t count, std::string& reason)
{
    for (;;) {
        const ssize_t n = ::read(static_cast<int>(handle), out, count);
        if (n >= 0)
            return n;
        if (errno != EINTR) {
            reason = std::strerror(errno);
            return -1;
        }
    }
}

} // namespace fsys
