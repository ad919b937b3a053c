// A fresh directory for one test, removed again afterwards.
#pragma once

#include <filesystem>
#include <string>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return root; }
    // Path of `relative` inside the directory, with a trailing "/" when `relative` is empty.
    std::string str(const std::string& relative = "") const;
    // Writes `contents` to `relative`, creating parent directories.
    void write(const std::string& relative, const std::string& contents) const;

private:
    std::filesystem::path root;
};
