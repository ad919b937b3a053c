/*
 * Carries out the file system calls of system.h on Windows. Paths come in as UTF-8 and are widened
 * at each call that takes one, and names found in a directory are narrowed again before they reach
 * the caller. Times need no change of epoch or unit, as a FILETIME already counts the way
 * FileStatus does.
 */
#include "fsys/system.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <system_error>

#include "fsys/utf16.h"

namespace fsys {

namespace {

uint64_t fileTime(const FILETIME& time)
{
    // Joins the two 32-bit halves. The cast comes before the shift, which would otherwise be done
    // in 32 bits and lose the high half: high 1 and low 5 give 4294967301.
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

} // namespace

std::FILE* openFile(const std::string& path, const char* mode)
{
    return _wfopen(widen(path).c_str(), widen(mode).c_str());
}

bool removeFile(const std::string& path)
{
    return _wremove(widen(path).c_str()) == 0;
}

bool renameFile(const std::string& from, const std::string& to)
{
    return _wrename(widen(from).c_str(), widen(to).c_str()) == 0;
}

bool fileStatus(const std::string& path, FileStatus& status)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(widen(path).c_str(), GetFileExInfoStandard, &data))
        return false;
    status.directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    status.modified = fileTime(data.ftLastWriteTime);
    return true;
}

bool fileStatus(std::FILE* file, FileStatus& status)
{
    // A stream without a system file gives -1 here, which is INVALID_HANDLE_VALUE and is caught
    // below.
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    BY_HANDLE_FILE_INFORMATION info;
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info))
        return false;
    status.directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    status.modified = fileTime(info.ftLastWriteTime);
    return true;
}

bool readDirectory(const std::string& dir, std::vector<DirectoryEntry>& entries)
{
    WIN32_FIND_DATAW found;
    const HANDLE handle = FindFirstFileW(widen(dir + "\\*").c_str(), &found);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    // FindFirstFileW has already delivered the first entry, so the body must run before
    // FindNextFileW replaces it.
    do {
        const std::string name = narrow(found.cFileName);
        bool directory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            // A link: what it points at decides.
            FileStatus target;
            directory = fileStatus(dir + "\\" + name, target) && target.directory;
        }
        entries.push_back({name, directory});
    } while (FindNextFileW(handle, &found));
    // A search handle is closed with FindClose, not CloseHandle.
    FindClose(handle);
    return true;
}

bool endsInSeparator(const std::string& path)
{
    return !path.empty() && (path.back() == '/' || path.back() == '\\');
}

bool nameTooLong(const std::string& path, std::string& reason)
{
    // Asking the system does not tell (it answers "not found"), so its limits are
    // checked here: 255 UTF-16 units a name (NTFS) and 32767 a path (the longest
    // that any call takes, even with the \\?\ prefix).
    constexpr size_t kMaxName = 255;
    constexpr size_t kMaxPath = 32767;
    const std::wstring wide = widen(path);
    bool tooLong = wide.size() > kMaxPath;
    size_t start = 0;
    while (!tooLong && start <= wide.size()) {
        // With no separator left, find_first_of gives npos and min cuts it to the length. For
        // "ab/cde" the names are 0 to 2 and 3 to 6; start then becomes 7, past the length of 6,
        // and the loop ends. A trailing separator just gives an empty last name.
        const size_t end = std::min(wide.find_first_of(L"/\\", start), wide.size());
        tooLong = end - start > kMaxName;
        start = end + 1;
    }
    if (tooLong)
        reason = std::system_category().message(ERROR_FILENAME_EXCED_RANGE);
    return tooLong;
}

long processId()
{
    return static_cast<long>(GetCurrentProcessId());
}

bool localTime(std::time_t time, std::tm& local)
{
    // Windows takes the result first and the time second, the reverse of localtime_r, and returns
    // 0 on success.
    return localtime_s(&local, &time) == 0;
}

} // namespace fsys
