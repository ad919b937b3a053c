// The file system calls that differ between systems, with UTF-8 paths on
// every system (Windows gets them as UTF-16 at its own calls).
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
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
// std::rename with UTF-8 paths: false (errno set) when it fails.
bool renameFile(const std::string& from, const std::string& to);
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

// True when `path` ends in a directory separator of the system ("/"; on
// Windows "\\" too), so it names a directory whatever is on disk.
bool endsInSeparator(const std::string& path);

// True when the system cannot take `path` at all, as the path or one of its
// names is longer than it allows; `reason` then says so in the system's words.
bool nameTooLong(const std::string& path, std::string& reason);

// The number of this process, as the system shows it.
long processId();
// `time` in the local time zone: false when it cannot be converted.
bool localTime(std::time_t time, std::tm& local);

// A file opened by readFile (read_file.h) to be read whole.
class ReadableFile {
public:
    ReadableFile() = default;
    ~ReadableFile();
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;

    // Opens the regular file at `path` for reading without waiting (a named pipe
    // never blocks the open); a directory, named pipe, device or socket is refused
    // without being read. False with `reason` ("is a directory, not a file", or the
    // system's message) and `missing` set when nothing is at the path.
    bool open(const std::string& path, std::string& reason, bool& missing);
    // The size the file has now (it may still change while it is read).
    uint64_t size() const { return bytes; }
    // Up to `count` bytes into `out`: how many were read, 0 at the end, -1 with `reason`.
    int64_t read(char* out, size_t count, std::string& reason);

private:
    intptr_t handle = -1;
    uint64_t bytes = 0;
};

} // namespace fsys
