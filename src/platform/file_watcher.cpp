/*
 * Reports files that were rewritten or replaced, using inotify on their directories and a thread
 * of its own. watch records the file and its directory, the thread matches events against both and
 * collects hits in changed, and takeChanges hands them over. The mutex guards these three
 * containers, while pending lets a caller with nothing to fetch skip the lock.
 */
#include "platform/file_watcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>

namespace {

std::string normalised(const std::string& path)
{
    return std::filesystem::path(path).lexically_normal().string();
}

std::string directoryOf(const std::string& normalisedPath)
{
    const std::string parent = std::filesystem::path(normalisedPath).parent_path().string();
    return parent.empty() ? "." : parent;
}

// Written in place (closed after writing) or moved in over the old name.
constexpr uint32_t kWatchedEvents = IN_CLOSE_WRITE | IN_MOVED_TO;

} // namespace

FileWatcher::FileWatcher()
    : inotifyFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    , wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (valid())
        thread = std::thread(&FileWatcher::run, this);
}

FileWatcher::~FileWatcher()
{
    // The order matters: the write wakes the poll, join waits for run to leave, and only then are
    // the descriptors it uses closed.
    if (thread.joinable()) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeFd, &one, sizeof one);
        thread.join();
    }
    if (inotifyFd >= 0)
        ::close(inotifyFd);
    if (wakeFd >= 0)
        ::close(wakeFd);
}

bool FileWatcher::watch(const std::string& path)
{
    if (!valid())
        return false;
    const std::string file = normalised(path);
    const std::string directory = directoryOf(file);
    // The directory is watched because a watch on the file itself would stay with the old inode
    // when a new file is moved over it.
    const int wd = inotify_add_watch(inotifyFd, directory.c_str(), kWatchedEvents | IN_ONLYDIR);
    if (wd < 0)
        return false;
    std::lock_guard lock(mutex);
    directories[wd] = directory; // the same directory answers the same descriptor
    files[file] = path;
    return true;
}

void FileWatcher::unwatchAll()
{
    std::lock_guard lock(mutex);
    for (const auto& entry : directories)
        inotify_rm_watch(inotifyFd, entry.first);
    directories.clear();
    files.clear();
}

std::vector<std::string> FileWatcher::takeChanges()
{
    if (!pending.load(std::memory_order_acquire))
        return {};
    std::lock_guard lock(mutex);
    // Cleared under the lock readEvents holds while setting it, so no change can slip in between
    // and be lost.
    pending.store(false, std::memory_order_relaxed);
    std::vector<std::string> paths(changed.begin(), changed.end());
    changed.clear();
    return paths;
}

void FileWatcher::run()
{
    pollfd fds[2] = {{inotifyFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0)
            continue; // interrupted by a signal
        if (fds[1].revents)
            return;
        if (fds[0].revents)
            readEvents();
    }
}

void FileWatcher::readEvents()
{
    alignas(inotify_event) char buffer[16 * 1024];
    // Reads until the queue is empty; this needs the non-blocking descriptor, or the last read
    // would hang and the wake-up go unseen.
    for (;;) {
        const ssize_t length = ::read(inotifyFd, buffer, sizeof buffer);
        if (length <= 0)
            return; // EAGAIN: all read
        std::lock_guard lock(mutex);
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Stepping on before the tests lets continue reach the next event; len counts the
            // padded name behind the header.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            const auto directory = directories.find(event->wd);
            if (event->len == 0 || directory == directories.end())
                continue;
            // Rebuilds the key watch stored: for "a.tcl" the directory is ".", and "./a.tcl"
            // normalises back to "a.tcl".
            const auto file = files.find(normalised(directory->second + "/" + event->name));
            if (file == files.end())
                continue;
            changed.insert(file->second);
            pending.store(true, std::memory_order_release);
        }
    }
}
