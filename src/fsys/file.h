// A data file read whole into memory that notices when it changes on disk.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "fsys/read_file.h"

namespace fsys {

class File {
public:
    // Reads the file through readFile with the limit of `kind`; a file that
    // cannot be read is a fatal error naming it and the reason.
    explicit File(std::string path, FileKind kind = FileKind::Data);
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Loads the file again; the new size in bytes.
    int reload();
    // Loads the file again, or keeps the old contents and answers false with the
    // reason ("PATH: reason") when it cannot be read.
    bool tryReload(std::string& error);
    // The contents with a terminating zero; the same pointer until the next reload.
    const char* c_str();
    // Exactly getSize() bytes, not terminated.
    const char* getData() const { return data.data(); }
    int getSize() const { return static_cast<int>(data.size()); }
    std::string getBasename() const;
    std::string getFilePath() const { return filePath; }
    std::string getFullPath() const { return fullPath; }
    // Last-write time in 100 ns units since 1601-01-01 UTC, refreshed from disk.
    uint64_t getLastModified();
    // True once after the file was written since the last look; does not reload.
    bool beenModified();
    // Writes the contents to standard output.
    void print() const;

private:
    void load();
    void updateLastModified();

    uint64_t lastModified = 0;
    std::string data;
    FileKind kind;
    std::string filePath;
    std::string fullPath;
};

// Converts a POSIX time to 100 ns units since 1601-01-01 UTC.
uint64_t fileTimeFromUnix(int64_t seconds, int64_t nanoseconds);

} // namespace fsys
