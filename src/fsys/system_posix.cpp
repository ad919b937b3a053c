/*
 * Carries out the file system calls of system.h on POSIX, where paths go to the system as the
 * bytes they are. Both ways of asking for a status end in fill, so a path and an open file report
 * the same fields in the same units. A directory listing takes the type from the entry itself
 * where it can and asks stat only for the rest.
 */
#include "fsys/system.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "fsys/file.h"

namespace fsys {

namespace {

void fill(const struct stat& info, FileStatus& status)
{
    status.directory = S_ISDIR(info.st_mode);
    status.modified = fileTimeFromUnix(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
}

bool isDirectoryEntry(const std::string& dir, const dirent* entry)
{
    if (entry->d_type == DT_DIR)
        return true;
    // Any other known type settles the question without the cost of a stat call.
    if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK)
        return false;
    // File systems that don't fill d_type, and links to directories: ask stat.
    struct stat info;
    const std::string full = dir + "/" + entry->d_name;
    // stat follows links, so a link to a directory counts as one and a broken link does not.
    return stat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

std::FILE* openFile(const std::string& path, const char* mode)
{
    return std::fopen(path.c_str(), mode);
}

bool removeFile(const std::string& path)
{
    return std::remove(path.c_str()) == 0;
}

bool renameFile(const std::string& from, const std::string& to)
{
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool fileStatus(const std::string& path, FileStatus& status)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return false;
    fill(info, status);
    return true;
}

bool fileStatus(std::FILE* file, FileStatus& status)
{
    struct stat info;
    // Asks the open file itself, so renaming or removing its path meanwhile does not matter.
    if (fstat(fileno(file), &info) != 0)
        return false;
    fill(info, status);
    return true;
}

bool readDirectory(const std::string& dir, std::vector<DirectoryEntry>& entries)
{
    DIR* handle = opendir(dir.c_str());
    if (!handle)
        return false;
    while (const dirent* entry = readdir(handle)) {
        // The name is copied into a string here, as the next readdir may overwrite what entry
        // points at.
        entries.push_back({entry->d_name, isDirectoryEntry(dir, entry)});
    }
    closedir(handle);
    return true;
}

bool endsInSeparator(const std::string& path)
{
    return !path.empty() && path.back() == '/';
}

bool nameTooLong(const std::string& path, std::string& reason)
{
    // Asking about the path is enough: the kernel refuses a name or a path over its limits.
    std::error_code ec;
    static_cast<void>(std::filesystem::is_directory(path, ec));
    // Other errors, such as nothing at the path, say nothing about length and give false.
    if (ec != std::errc::filename_too_long)
        return false;
    reason = ec.message();
    return true;
}

long processId()
{
    return static_cast<long>(::getpid());
}

bool localTime(std::time_t time, std::tm& local)
{
    // Fills the caller's struct, not the static buffer that localtime shares between threads.
    return localtime_r(&time, &local) != nullptr;
}

} // namespace fsys
