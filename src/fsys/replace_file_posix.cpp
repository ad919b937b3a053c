#include "fsys/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fsys {

namespace {

std::string describe(const std::string& what, const std::string& path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

bool writeAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool replaceFile(const std::string& path, const std::string& bytes, std::string& error)
{
    error.clear();
    // A first save in a new project: its directory may not exist yet.
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    std::error_code made;
    if (!parent.empty() && !std::filesystem::is_directory(parent)
        && !std::filesystem::create_directories(parent, made)) {
        error = "cannot create the directory " + parent.string() + ": " + made.message();
        return false;
    }
    // In the same directory, so the rename never crosses file systems.
    std::vector<char> temp(path.begin(), path.end());
    const char suffix[] = ".tmp-XXXXXX";
    temp.insert(temp.end(), suffix, suffix + sizeof suffix);
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = describe("cannot create a temporary file for", path);
        return false;
    }
    const std::string tempPath(temp.data());
    // mkstemp makes the file private: keep the replaced file's permissions, or make
    // a new one readable like any other data file.
    struct stat old { };
    ::fchmod(fd, ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);

    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    if (!written)
        error = describe("cannot write", tempPath);
    if (::close(fd) != 0 && written)
        error = describe("cannot close", tempPath);
    if (!error.empty() || ::rename(tempPath.c_str(), path.c_str()) != 0) {
        if (error.empty())
            error = describe("cannot rename " + tempPath + " to", path);
        ::unlink(tempPath.c_str());
        return false;
    }
    return true;
}

} // namespace fsys
