// Tells which watched files were written, from the system's change notices
// (inotify on Linux, ReadDirectoryChangesW on Windows) read on a thread of its
// own: asking costs one atomic load while nothing changed, however many files
// are watched. The system's part lives in file_watcher_<system>.cpp.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

class FileWatcher {
public:
    // Without the system's notices (or the thread) the watcher stays inert: valid() is false.
    FileWatcher();
    ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    bool valid() const;
    // Watches `path` (which need not exist yet) through its directory, so files
    // replaced by a rename are seen as well as files written in place. False when
    // the directory cannot be watched.
    bool watch(const std::string& path);
    // Forgets every watched file.
    void unwatchAll();
    // The watched paths (as given to watch) written or replaced since the last call.
    std::vector<std::string> takeChanges();

private:
    struct System; // the notices' handles: inotify, or one directory handle each
    void run();
    void readEvents();
    // Records `file` (normalised) as changed when it is watched; under `mutex`.
    void noteChanged(const std::string& file);

    std::unique_ptr<System> system;
    std::atomic<bool> pending{false};
    std::mutex mutex;                                   // guards everything below
    std::unordered_map<int, std::string> directories;   // watch descriptor -> directory
    std::unordered_map<std::string, std::string> files; // normalised path -> path as given
    std::set<std::string> changed;
    std::thread thread;
};
