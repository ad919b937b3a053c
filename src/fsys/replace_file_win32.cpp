#include "fsys/replace_file.h"

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "fsys/utf16.h"

namespace fsys {

namespace {

std::string describe(const std::string& what, const std::string& path, DWORD code = GetLastError())
{
    return what + " " + path + ": " + std::system_category().message(static_cast<int>(code));
}

bool writeAll(HANDLE file, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr))
            return false;
        done += written;
    }
    return true;
}

} // namespace

bool replaceFile(const std::string& path, const std::string& bytes, std::string& error)
{
    error.clear();
    // A first save in a new project: its directory may not exist yet.
    const std::filesystem::path parent = std::filesystem::path(widen(path)).parent_path();
    std::error_code made;
    if (!parent.empty() && !std::filesystem::is_directory(parent)
        && !std::filesystem::create_directories(parent, made)) {
        error = "cannot create the directory " + narrow(parent.wstring()) + ": " + made.message();
        return false;
    }
    // In the same directory, so the move never crosses volumes; a name no other
    // writer picks (the process and a counter), created only if it is new.
    static LONG counter = 0;
    const std::string tempPath = path + ".tmp-" + std::to_string(GetCurrentProcessId()) + "-"
        + std::to_string(InterlockedIncrement(&counter));
    const std::wstring wideTemp = widen(tempPath);
    const HANDLE file = CreateFileW(wideTemp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = describe("cannot create a temporary file for", path);
        return false;
    }
    const bool written = writeAll(file, bytes) && FlushFileBuffers(file);
    if (!written)
        error = describe("cannot write", tempPath);
    if (!CloseHandle(file) && written)
        error = describe("cannot close", tempPath);
    if (!error.empty()
        || !MoveFileExW(wideTemp.c_str(), widen(path).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        if (error.empty())
            error = describe("cannot rename " + tempPath + " to", path);
        DeleteFileW(wideTemp.c_str());
        return false;
    }
    return true;
}

} // namespace fsys
