// Tells which watched files were written, from the kernel's change notices
// (inotify) read on a thread of its own: asking costs one atomic load while
// nothing changed, however many files are watched.
#pragma once

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

class FileWatcher {
public:
    // Without inotify (or its thread) the watcher stays inert: valid() is false.
    FileWatcher();
    ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    bool valid() const { return inotifyFd >= 0 && wakeFd >= 0; }
    // Watches `path` (which need not exist yet) through its directory, so files
    // replaced by a rename are seen as well as files written in place. False when
    // the directory cannot be watched.
    bool watch(const std::string& path);
    // Forgets every watched file.
    void unwatchAll();
    // The watched paths (as given to watch) written or replaced since the last call.
    std::vector<std::string> takeChanges();

private:
    void run();
    void readEvents();

    int inotifyFd = -1;
    int wakeFd = -1; // an eventfd that ends the thread
    std::atomic<bool> pending{false};
    std::mutex mutex;                                   // guards everything below
    std::unordered_map<int, std::string> directories;   // watch descriptor -> directory
    std::unordered_map<std::string, std::string> files; // normalised path -> path as given
    std::set<std::string> changed;
    std::thread thread;
};
