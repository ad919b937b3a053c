// A fresh directory for one test, removed again afterwards.
#pragma once

#include <filesystem>
#include <set>
#include <string>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return root; }
    // Path of `relative` inside the directory; when `relative` is empty, with the
    // trailing separator that `/` puts in (on Windows a backslash), so that
    // str() + relative, as the engine joins its data directory, is str(relative).
    std::string str(const std::string& relative = "") const;
    // Writes `contents` to `relative`, creating parent directories.
    void write(const std::string& relative, const std::string& contents) const;

private:
    std::filesystem::path root;
};

// The bytes of the file at `path`; empty when it cannot be read.
std::string readAll(const std::string& path);
// The names of the entries of `dir`, hidden ones too, sorted.
std::set<std::string> entries(const TempDir& dir);
