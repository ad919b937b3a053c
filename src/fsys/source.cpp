/*
 * Builds data paths by putting one global prefix in front of a relative path, and lists what lies
 * below it. setAssetSource changes the prefix for later calls. The listings go through
 * buildDataPath and readDirectory, and append to the caller's vector without clearing it.
 */
#include "fsys/source.h"

#include "core/log.h"
#include "fsys/system.h"

namespace fsys {

FileSourceType assetSourceType = SOURCE_DIR;
std::string assetSourceName;

namespace {
constexpr size_t kPathLimit = 4096;
constexpr size_t kNameLimit = 256;

enum class EntryKind { Files, Dirs };

void listDirectory(const std::string& path, std::vector<std::string>& entries, EntryKind kind)
{
    const std::string dir = buildDataPath(path);
    std::vector<DirectoryEntry> found;
    // An empty name is stopped here, since readDirectory on Windows would add "\*" to it and list
    // the root of the current drive.
    if (dir.empty() || dir.size() + 2 >= kPathLimit || !readDirectory(dir, found))
        globalLog->error("Couldn't open directory %s for listing", dir.c_str());

    // Enumerated in the order the file system delivers; never sorted.
    for (const DirectoryEntry& entry : found) {
        const size_t nameLength = entry.name.size();
        // With a dir of 4000 bytes, names up to 92 bytes pass (4000 + 92 + 3 = 4095); longer ones
        // are left out.
        if (dir.size() + nameLength + 3 >= kPathLimit || nameLength >= kNameLimit)
            continue;
        if (entry.directory == (kind == EntryKind::Dirs))
            entries.push_back(entry.name);
    }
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
    return assetSourceName + path;
}

std::string extractBasename(const std::string& path)
{
    std::string rest = path;
    if (rest.size() >= 2 && rest[1] == ':')
        rest.erase(0, 2);
    const size_t separator = rest.find_last_of("/\\");
    if (separator != std::string::npos)
        rest.erase(0, separator + 1);
    // Searched after the directories are gone, so the dot in "v1.2/ship" is not taken for an
    // extension. Only the last dot counts: "a.tar.gz" gives "a.tar".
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
