/*
 * Implements the watcher on inotify. A thread sleeps in poll on two descriptors, one for notices
 * and one for shutdown, and turns each notice into a normalised path for noteChanged. watch and
 * unwatchAll run on the caller's side and share the path maps with the thread under the mutex.
 */
#include "platform/file_watcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdint>

#include "platform/file_watcher_paths.h"

namespace {

using file_watcher_paths::directoryOf;
using file_watcher_paths::normalised;

// Written in place (closed after writing) or moved in over the old name.
constexpr uint32_t kWatchedEvents = IN_CLOSE_WRITE | IN_MOVED_TO;

} // namespace

struct FileWatcher::System {
    // Non-blocking, so that readEvents can read until nothing is left and return to poll instead
    // of hanging where wakeFd goes unnoticed.
    int inotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    int wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); // ends the thread
};

FileWatcher::FileWatcher()
    : system(std::make_unique<System>())
{
    if (valid())
        thread = std::thread(&FileWatcher::run, this);
}

FileWatcher::~FileWatcher()
{
    // The thread must be joined before the descriptors are closed, as it polls both until woken.
    if (thread.joinable()) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(system->wakeFd, &one, sizeof one);
        thread.join();
    }
    if (system->inotifyFd >= 0)
        ::close(system->inotifyFd);
    if (system->wakeFd >= 0)
        ::close(system->wakeFd);
}

bool FileWatcher::valid() const
{
    return system->inotifyFd >= 0 && system->wakeFd >= 0;
}

bool FileWatcher::watch(const std::string& path)
{
    if (!valid())
        return false;
    const std::string file = normalised(path);
    const std::string directory = directoryOf(file);
    // IN_ONLYDIR makes the call fail when the path is not a directory.
    const int wd = inotify_add_watch(system->inotifyFd, directory.c_str(), kWatchedEvents | IN_ONLYDIR);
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
        inotify_rm_watch(system->inotifyFd, entry.first);
    directories.clear();
    files.clear();
}

void FileWatcher::run()
{
    pollfd fds[2] = {{system->inotifyFd, POLLIN, 0}, {system->wakeFd, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0)
            continue; // interrupted by a signal
        // Checked before the notices, so shutdown does not wait for pending ones to be handled.
        if (fds[1].revents)
            return;
        if (fds[0].revents)
            readEvents();
    }
}

void FileWatcher::readEvents()
{
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t length = ::read(system->inotifyFd, buffer, sizeof buffer);
        if (length <= 0)
            return; // EAGAIN: all read
        std::lock_guard lock(mutex);
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Records vary in length: the name follows the header and len counts its padding.
            // Advancing here keeps the continue below from repeating a record.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            const auto directory = directories.find(event->wd);
            if (event->len == 0 || directory == directories.end())
                continue;
            // Normalising again makes the key match the one watch stored: directory "." and name
            // "a.tcl" give "./a.tcl", which becomes "a.tcl".
            noteChanged(normalised(directory->second + "/" + event->name));
        }
    }
}
