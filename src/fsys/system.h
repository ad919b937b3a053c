// The file system calls that differ between systems, with UTF-8 paths on
// every system (Windows gets them as UTF-16 at its own calls).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace fsys {

struct FileStatus {
    bool directory = false;
    // Last modification, in 100 ns units since 1601-01-01 (UTC).
    uint64_t modified = 0;
};

// fopen with a UTF-8 path.
std::FILE* openFile(const std::string& path, const char* mode);
// std::remove with a UTF-8 path: false (errno set) when it fails.
bool removeFile(const std::string& path);
// False when `path` (or the open `file`) cannot be asked.
bool fileStatus(const std::string& path, FileStatus& status);
bool fileStatus(std::FILE* file, FileStatus& status);

struct DirectoryEntry {
    std::string name;
    bool directory = false; // links are followed
};
// The entries of `dir` (with "." and ".."), in the order the file system gives
// them; false when the directory cannot be read.
bool readDirectory(const std::string& dir, std::vector<DirectoryEntry>& entries);

} // namespace fsys
