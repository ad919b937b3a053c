#include "fsys/file.h"

#include "fsys/source.h"
#include "core/log.h"
#include "fsys/system.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace fsys {

namespace {
// Seconds between 1601-01-01 and 1970-01-01.
constexpr uint64_t kEpochDifference = 11644473600ULL;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
} // namespace

uint64_t fileTimeFromUnix(int64_t seconds, int64_t nanoseconds)
{
    return (static_cast<uint64_t>(seconds) + kEpochDifference) * 10000000ULL +
        static_cast<uint64_t>(nanoseconds) / 100ULL;
}

File::File(std::string path)
    : filePath(std::move(path))
    , fullPath(buildDataPath(filePath))
{
    if (assetSourceType != SOURCE_DIR)
        globalLog->error("Invalid file source type!");
    load();
}

File::~File() = default;

void File::load()
{
    data.reset();
    size = 0;

    std::unique_ptr<std::FILE, FileCloser> file(openFile(fullPath, "rb"));
    FileStatus info;
    // A directory opens fine with fopen on Linux but cannot be read as a file.
    if (!file || !fileStatus(file.get(), info) || info.directory)
        globalLog->error("Couldn't open file %s", fullPath.c_str());

    std::fseek(file.get(), 0, SEEK_END);
    const long end = std::ftell(file.get());
    std::fseek(file.get(), 0, SEEK_SET);
    if (end < 0 || end > 0x7fffffffL)
        globalLog->error("Memory error when loading file %s", fullPath.c_str());
    size = static_cast<int>(end);

    data.reset(new (std::nothrow) char[size > 0 ? size : 1]);
    if (!data)
        globalLog->error("Memory error when loading file %s", fullPath.c_str());

    const size_t got = std::fread(data.get(), 1, static_cast<size_t>(size), file.get());
    if (got < static_cast<size_t>(size)) {
        globalLog->info("Warning: only read %u / %u bytes from %s", static_cast<unsigned>(got),
                        static_cast<unsigned>(size), fullPath.c_str());
        // Keep the measured size; the unread tail is zeroed rather than left undefined.
        std::memset(data.get() + got, 0, static_cast<size_t>(size) - got);
    }
    file.reset();
    updateLastModified();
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
    data.reset();
    textCopy.reset();
    load();
    return size;
}

const char* File::c_str()
{
    if (!textCopy) {
        textCopy.reset(new char[static_cast<size_t>(size) + 1]);
        if (size > 0)
            std::memcpy(textCopy.get(), data.get(), static_cast<size_t>(size));
        textCopy[size] = '\0';
    }
    return textCopy.get();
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
    const uint64_t previous = lastModified;
    updateLastModified();
    return lastModified > previous;
}

void File::print() const
{
    if (!data)
        return;
    std::fwrite(data.get(), 1, static_cast<size_t>(size), stdout);
}

} // namespace fsys
