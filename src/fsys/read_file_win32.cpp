/*
 * Opens and reads disk files through the Windows API, refusing directories, pipes and devices.
 * open() keeps the handle and records the size, read() takes bytes from that handle, and the
 * destructor closes it.
 */
#include "fsys/system.h"

#include <windows.h>

#include <algorithm>

#include "fsys/utf16.h"

namespace fsys {

namespace {

// The system's text for `code`, without its line end.
std::string systemMessage(DWORD code)
{
    // FormatMessageW allocates the buffer and stores its address here, so it must go back through
    // LocalFree. On failure the pointer stays null, which LocalFree accepts, and the message falls
    // back to the code's number.
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = length > 0 ? narrow(std::wstring(text, length)) : "error " + std::to_string(code);
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message;
}

HANDLE native(intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

} // namespace

ReadableFile::~ReadableFile()
{
    if (handle != -1)
        CloseHandle(native(handle));
}

bool ReadableFile::open(const std::string& path, std::string& reason, bool& missing)
{
    missing = false;
    const std::wstring wide = widen(path);
    // Checked first because CreateFileW, opened this way, reports a directory merely as access
    // denied.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        reason = "is a directory, not a file";
        return false;
    }
    // Full sharing lets other programs write, rename or delete the file while it is open here.
    const HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // Saved at once, since later system calls may overwrite it.
        const DWORD error = GetLastError();
        missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        reason = systemMessage(error);
        return false;
    }
    // Stored before the checks below, so their early returns leave the closing to the destructor.
    handle = reinterpret_cast<intptr_t>(file);
    switch (GetFileType(file)) {
    case FILE_TYPE_DISK:
        break;
    case FILE_TYPE_PIPE:
        reason = "is a named pipe, not a file";
        return false;
    case FILE_TYPE_CHAR:
        reason = "is a device, not a file";
        return false;
    default:
        reason = "is not a regular file";
        return false;
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size)) {
        reason = systemMessage(GetLastError());
        return false;
    }
    bytes = static_cast<uint64_t>(size.QuadPart);
    return true;
}

int64_t ReadableFile::read(char* out, size_t count, std::string& reason)
{
    DWORD got = 0;
    // ReadFile counts in 32 bits, so one call asks for at most 1 GiB. Of a 2 GiB request the rest
    // is left to readFile(), which loops until it gets 0.
    const auto asked = static_cast<DWORD>(std::min<size_t>(count, 1u << 30));
    if (!ReadFile(native(handle), out, asked, &got, nullptr)) {
        reason = systemMessage(GetLastError());
        return -1;
    }
    return got;
}

} // namespace fsys
