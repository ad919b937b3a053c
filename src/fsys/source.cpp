/*
 * Turns data paths into real ones and lists directories below the asset source. Both listing
 * functions go through listDirectory, which resolves the path with buildDataPath and filters by
 * kind. The source is held in two globals, so setAssetSource affects paths built afterwards, not
 * those already built.
 */
#include "fsys/source.h"

#include "core/log.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>

namespace fsys {

FileSourceType assetSourceType = SOURCE_DIR;
std::string assetSourceName;

namespace {
constexpr size_t kPathLimit = 4096;
constexpr size_t kNameLimit = 256;

enum class EntryKind { Files, Dirs };

bool isDirectoryEntry(const std::string& dir, const dirent* entry)
{
    if (entry->d_type == DT_DIR)
        return true;
    // Here the entry's own type settles the matter and saves a stat.
    if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK)
        return false;
    // File systems that don't fill d_type, and links to directories: ask stat.
    struct stat info;
    std::string full = dir + "/" + entry->d_name;
    // stat follows links, so a link to a directory counts as one; a dangling link fails and is
    // listed among the files.
    return stat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void listDirectory(const std::string& path, std::vector<std::string>& entries, EntryKind kind)
{
    const std::string dir = buildDataPath(path);
    DIR* handle = nullptr;
    if (!dir.empty() && dir.size() + 2 < kPathLimit)
        handle = opendir(dir.c_str());
    if (!handle)
        globalLog->error("Couldn't open directory %s for listing", dir.c_str());

    // Enumerated in the order the file system delivers; never sorted.
    while (const dirent* entry = readdir(handle)) {
        const size_t nameLength = std::strlen(entry->d_name);
        // Names that would make the full path too long are skipped: with a directory of 4000
        // characters, a name of 93 reaches the limit of 4096.
        if (dir.size() + nameLength + 3 >= kPathLimit || nameLength >= kNameLimit)
            continue;
        const bool isDir = isDirectoryEntry(dir, entry);
        if (isDir == (kind == EntryKind::Dirs))
            entries.emplace_back(entry->d_name);
    }
    closedir(handle);
}
} // namespace

void setAssetSource(FileSourceType type, const std::string& sourceName)
{
    assetSourceType = type;
    assetSourceName = sourceName;
}

std::string getAssetSourceDir()
{
    return assetSourceName;
}

std::string buildDataPath(const std::string& path)
{
    // Plain joining: a prefix "data" without its "/" would turn "a.txt" into "dataa.txt".
    return assetSourceName + path;
}

// Drive, directories and extension go in that order, so a dot in a directory name cannot cut the
// result: "C:v1.2/ship.old.obj" becomes "v1.2/ship.old.obj", "ship.old.obj", then "ship.old". A
// name such as ".cfg" gives an empty string.
std::string extractBasename(const std::string& path)
{
    std::string rest = path;
    if (rest.size() >= 2 && rest[1] == ':')
        rest.erase(0, 2);
    const size_t separator = rest.find_last_of("/\\");
    if (separator != std::string::npos)
        rest.erase(0, separator + 1);
    const size_t dot = rest.rfind('.');
    if (dot != std::string::npos)
        rest.erase(dot);
    return rest;
}

void listDirectoryFiles(const std::string& path, std::vector<std::string>& entries)
{
    listDirectory(path, entries, EntryKind::Files);
}

void listDirectoryDirs(const std::string& path, std::vector<std::string>& entries)
{
    listDirectory(path, entries, EntryKind::Dirs);
}

} // namespace fsys
