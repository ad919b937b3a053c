/*
 * Keeps one file's contents in a string, together with its last-write time. The constructor loads
 * at once; load() logs a failure, while tryReload() hands the reason to its caller. Each
 * successful load also refreshes the time that beenModified() compares against.
 */
#include "fsys/file.h"

#include "fsys/source.h"
#include "core/log.h"
#include "fsys/system.h"

#include <cstdio>
#include <cstring>

namespace fsys {

namespace {
// Seconds between 1601-01-01 and 1970-01-01.
constexpr uint64_t kEpochDifference = 11644473600ULL;

} // namespace

uint64_t fileTimeFromUnix(int64_t seconds, int64_t nanoseconds)
{
    // Unix time 0 becomes 116444736000000000; a remainder below 100 ns is dropped.
    return (static_cast<uint64_t>(seconds) + kEpochDifference) * 10000000ULL +
        static_cast<uint64_t>(nanoseconds) / 100ULL;
}

File::File(std::string path, FileKind kind)
    : kind(kind)
    , filePath(std::move(path))
    , fullPath(buildDataPath(filePath))
{
    if (assetSourceType != SOURCE_DIR)
        globalLog->error("Invalid file source type!");
    load();
}

File::~File() = default;

void File::load()
{
    std::string error;
    if (!tryReload(error))
        globalLog->error("Couldn't open file %s", error.c_str());
}

bool File::tryReload(std::string& error)
{
    FileRead read = readFile(fullPath, kind);
    if (!read) {
        error = read.error;
        return false;
    }
    // The file's contents stay within the limit of its kind, far below INT_MAX
    // for all but data files.
    if (read.bytes.size() > 0x7fffffffU) {
        // getSize() answers an int, so a larger size could not be represented.
        error = fullPath + ": too large";
        return false;
    }
    // Replaced only after the checks above, so a failure keeps the old contents. Pointers from
    // c_str() and getData() end here.
    data = std::move(read.bytes);
    updateLastModified();
    return true;
}

void File::updateLastModified()
{
    FileStatus info;
    if (!fileStatus(fullPath, info))
        globalLog->error("Couldn't open file %s for read in updateLastModified", filePath.c_str());
    lastModified = info.modified;
}

int File::reload()
{
    load();
    return getSize();
}

const char* File::c_str()
{
    return data.c_str();
}

std::string File::getBasename() const
{
    return extractBasename(filePath);
}

uint64_t File::getLastModified()
{
    updateLastModified();
    return lastModified;
}

bool File::beenModified()
{
    // The refresh overwrites lastModified, so the old value is saved first. getLastModified() and
    // reloads refresh the same field: a change they have already picked up is not reported here.
    const uint64_t previous = lastModified;
    updateLastModified();
    return lastModified > previous;
}

void File::print() const
{
    std::fwrite(data.data(), 1, data.size(), stdout);
}

} // namespace fsys
