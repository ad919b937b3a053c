/*
 * Owns a uniquely named directory for the lifetime of an object and offers small helpers to fill
 * and inspect it. The constructor creates it or throws, the other members build paths from the
 * stored root, and the destructor deletes the whole tree.
 */
#include "support/temp_dir.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

TempDir::TempDir()
{
    // A new directory of a name no other test picks: created only if it is new.
    std::random_device random;
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, "brask-test-%08x", static_cast<unsigned>(random()));
        std::error_code ec;
        // Returns false for a directory that already exists, so another test's is never adopted; a
        // clash or an error just leads to the next random name, up to 100 tries.
        if (std::filesystem::create_directory(base / name, ec)) {
            root = base / name;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory in " + base.string());
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(root, ignored);
}

std::string TempDir::str(const std::string& relative) const
{
    return relative.empty() ? root.string() + static_cast<char>(std::filesystem::path::preferred_separator)
                            : (root / relative).string();
}

void TempDir::write(const std::string& relative, const std::string& contents) const
{
    const std::filesystem::path file = root / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << contents;
}

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A stream that failed to open yields the end iterator at once, hence the empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::set<std::string> entries(const TempDir& dir)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.insert(entry.path().filename().string());
    return names;
}
