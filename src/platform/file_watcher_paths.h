// How the file watcher names files and their directories, on every system.
#pragma once

#include <string>

namespace file_watcher_paths {

std::string normalised(const std::string& path);
// The directory that holds a normalised path ("." for a bare name).
std::string directoryOf(const std::string& normalisedPath);

} // namespace file_watcher_paths
