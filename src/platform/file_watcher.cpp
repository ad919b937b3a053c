/*
 * Holds the system-independent half of the watcher: path normalisation, and the handover of
 * changed files from the notice thread to the caller through a set and an atomic flag.
 */
#include "platform/file_watcher.h"

#include "platform/file_watcher_paths.h"

#include <filesystem>

namespace file_watcher_paths {

std::string normalised(const std::string& path)
{
    return std::filesystem::path(path).lexically_normal().string();
}

std::string directoryOf(const std::string& normalisedPath)
{
    const std::string parent = std::filesystem::path(normalisedPath).parent_path().string();
    return parent.empty() ? "." : parent;
}

} // namespace file_watcher_paths

std::vector<std::string> FileWatcher::takeChanges()
{
    // The flag is tested without the mutex, so an idle poll never waits for the thread.
    if (!pending.load(std::memory_order_acquire))
        return {};
    std::lock_guard lock(mutex);
    pending.store(false, std::memory_order_relaxed);
    std::vector<std::string> paths(changed.begin(), changed.end());
    changed.clear();
    return paths;
}

void FileWatcher::noteChanged(const std::string& file)
{
    const auto watched = files.find(file);
    if (watched == files.end())
        return;
    // Stores the path as given to watch; repeated writes between two calls collapse into one
    // entry.
    changed.insert(watched->second);
    pending.store(true, std::memory_order_release);
}
