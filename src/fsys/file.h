// A data file read whole into memory that notices when it changes on disk.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace fsys {

class File {
public:
    explicit File(std::string path);
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Loads the file again; the new size in bytes.
    int reload();
    // The contents with a terminating zero; the same pointer until the next reload.
    const char* c_str();
    // Exactly getSize() bytes, not terminated.
    const char* getData() const { return data.get(); }
    int getSize() const { return size; }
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

    std::unique_ptr<char[]> textCopy;
    uint64_t lastModified = 0;
    std::unique_ptr<char[]> data;
    int size = 0;
    std::string filePath;
    std::string fullPath;
};

// Converts a POSIX time to 100 ns units since 1601-01-01 UTC.
uint64_t fileTimeFromUnix(int64_t seconds, int64_t nanoseconds);

} // namespace fsys
