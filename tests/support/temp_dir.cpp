/*
 * Makes a uniquely named directory under the system's temporary path, hands out paths in it and
 * removes the whole tree on destruction.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "brask-test-XXXXXX").string();
    // mkdtemp overwrites the X characters in place, so pattern holds the real path afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    root = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

std::string TempDir::str(const std::string& relative) const
{
    return relative.empty() ? root.string() + "/" : (root / relative).string();
}

void TempDir::write(const std::string& relative, const std::string& contents) const
{
    const std::filesystem::path file = root / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << contents;
}
