#include "fsys/replace_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

namespace fsys {

namespace {

constexpr char kTemporaryMark[] = ".brask-tmp-";
constexpr size_t kRandomLength = 6;
// A directory is made under this mark, locked, then renamed to the temporary
// mark: the cleanup never sees it unlocked.
constexpr char kNewDirectoryMark[] = ".brask-new-";
// Room left in a name of at most 255 bytes for the dot and the mark.
constexpr size_t kMaxBaseInName = 200;

std::string describe(const std::string& what, const std::string& path, int code)
{
    return what + " " + path + ": " + std::strerror(code);
}

std::string parentOf(const std::string& path)
{
    const std::string parent = std::filesystem::path(path).parent_path().string();
    return parent.empty() ? "." : parent;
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

std::string randomSuffix()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 generator(std::random_device{}() ^
                                           static_cast<uint64_t>(::getpid()) << 32 ^
                                           static_cast<uint64_t>(
                                               std::chrono::steady_clock::now().time_since_epoch().count()));
    std::string text(kRandomLength, 'x');
    for (char& c : text)
        c = letters[generator() % (sizeof letters - 1)];
    return text;
}

// "DIR/.NAME" for the file DIR/NAME; the mark and the random part follow.
std::string temporaryPrefix(const std::string& path)
{
    std::string base = std::filesystem::path(path).filename().string();
    if (base.size() > kMaxBaseInName)
        base.resize(kMaxBaseInName);
    return parentOf(path) + "/." + base;
}

bool isTemporaryName(const char* name)
{
    const size_t length = std::strlen(name);
    const size_t mark = sizeof kTemporaryMark - 1;
    if (name[0] != '.' || length < 1 + mark + kRandomLength)
        return false;
    return std::strncmp(name + length - kRandomLength - mark, kTemporaryMark, mark) == 0;
}

// Creates an empty file at `path` that is already locked when its name appears,
// so no other process's cleanup can take it for a leftover in between.
int createLockedFile(const std::string& directory, const std::string& path)
{
    const int unnamed = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (unnamed >= 0) {
        ::flock(unnamed, LOCK_EX);
        const std::string self = "/proc/self/fd/" + std::to_string(unnamed);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return unnamed;
        const int code = errno;
        ::close(unnamed);
        if (code == EEXIST) {
            errno = code;
            return -1;
        }
        // No /proc: make it the plain way below.
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::flock(fd, LOCK_EX);
    return fd;
}

} // namespace

bool syncDirectory(const std::string& directory, std::string& error)
{
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        error = describe("cannot flush the directory", directory, errno);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

PendingFile::~PendingFile()
{
    discard();
}

bool PendingFile::create(const std::string& path, std::string& error, bool directory)
{
    discard();
    finalPath = path;
    isDirectory = directory;
    const std::string prefix = temporaryPrefix(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string random = randomSuffix();
        const std::string candidate = prefix + kTemporaryMark + random;
        if (directory) {
            const std::string fresh = prefix + kNewDirectoryMark + random;
            if (::mkdir(fresh.c_str(), 0755) != 0) {
                if (errno == EEXIST)
                    continue;
                break;
            }
            fd = ::open(fresh.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0 ||
                ::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) != 0) {
                const int code = errno;
                if (fd >= 0)
                    ::close(fd);
                fd = -1;
                ::rmdir(fresh.c_str());
                if (code == EEXIST)
                    continue;
                errno = code;
                break;
            }
        } else {
            fd = createLockedFile(parentOf(path), candidate);
            if (fd < 0) {
                if (errno == EEXIST)
                    continue;
                break;
            }
        }
        temporary = candidate;
        return true;
    }
    error = describe("cannot create a temporary file for", path, errno);
    return false;
}

bool PendingFile::commitAs(const std::string& target, bool replace, std::string& error)
{
    if (fd < 0) {
        error = "nothing to commit to " + target;
        return false;
    }
    if (::fsync(fd) != 0) {
        error = describe("cannot write", temporary, errno);
        return false;
    }
    if (!isDirectory) {
        // Temporary files are private: keep the replaced file's permissions, or
        // make a new one readable like any other data file.
        struct stat old { };
        ::fchmod(fd, replace && ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
    }
    const int moved = replace ? ::rename(temporary.c_str(), target.c_str())
                              : ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    if (moved != 0) {
        error = describe("cannot rename " + temporary + " to", target, errno);
        return false;
    }
    temporary.clear();
    ::close(fd);
    fd = -1;
    // The new file is in place; flushing the directory makes the rename last
    // through a power cut, where the file system allows it.
    std::string ignored;
    syncDirectory(parentOf(target), ignored);
    return true;
}

bool PendingFile::flush(std::string& error)
{
    if (fd >= 0 && (isDirectory ? ::syncfs(fd) : ::fsync(fd)) == 0)
        return true;
    error = describe("cannot write", temporary, errno);
    return false;
}

void PendingFile::discard()
{
    if (fd < 0)
        return;
    std::error_code ignored;
    if (isDirectory)
        std::filesystem::remove_all(temporary, ignored);
    else
        ::unlink(temporary.c_str());
    ::close(fd);
    fd = -1;
    temporary.clear();
}

bool FileLock::acquire(const std::string& path, std::string& error, bool& busy)
{
    release();
    busy = false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int opened = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        if (opened < 0) {
            error = describe("cannot create", path, errno);
            return false;
        }
        if (::flock(opened, LOCK_EX | LOCK_NB) != 0) {
            const int code = errno;
            ::close(opened);
            busy = code == EWOULDBLOCK;
            error = describe("cannot lock", path, code);
            return false;
        }
        // Its holder may have removed it between our open and our lock: then
        // this is a file nobody else sees, and the lock is worth nothing.
        struct stat held { };
        struct stat named { };
        if (::fstat(opened, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            fd = opened;
            lockPath = path;
            return true;
        }
        ::close(opened);
    }
    error = "cannot lock " + path + ": it keeps changing";
    return false;
}

void FileLock::release()
{
    if (fd < 0)
        return;
    // Removed while still locked: whoever waits for it sees it go.
    ::unlink(lockPath.c_str());
    ::close(fd);
    fd = -1;
    lockPath.clear();
}

int removeStaleTemporaries(const std::string& directory)
{
    DIR* listing = ::opendir(directory.c_str());
    if (!listing)
        return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        if (!isTemporaryName(entry->d_name))
            continue;
        const std::string path = directory + "/" + entry->d_name;
        // Never blocks, never follows a link, whatever stands there.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held { };
        struct stat named { };
        const bool ours = ::fstat(fd, &held) == 0 && (S_ISREG(held.st_mode) || S_ISDIR(held.st_mode));
        // A living writer holds the lock; a lock we get means nobody writes it.
        if (ours && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
            std::error_code failed;
            if (S_ISDIR(held.st_mode))
                std::filesystem::remove_all(path, failed);
            else if (::unlink(path.c_str()) != 0)
                failed = std::error_code(errno, std::generic_category());
            if (!failed)
                ++removed;
        }
        ::close(fd);
    }
    ::closedir(listing);
    return removed;
}

bool replaceFile(const std::string& path, const std::string& bytes, std::string& error)
{
    error.clear();
    // A first save in a new project: its directory may not exist yet.
    const std::string parent = parentOf(path);
    std::error_code made;
    if (!std::filesystem::is_directory(parent) && !std::filesystem::create_directories(parent, made)) {
        error = "cannot create the directory " + parent + ": " + made.message();
        return false;
    }
    removeStaleTemporaries(parent);
    PendingFile file;
    if (!file.create(path, error))
        return false;
    if (!writeAll(file.descriptor(), bytes)) {
        error = describe("cannot write", file.temporaryPath(), errno);
        return false;
    }
    return file.commit(error);
}

} // namespace fsys
