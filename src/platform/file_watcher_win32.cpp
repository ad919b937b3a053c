#include "platform/file_watcher.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "platform/file_watcher_paths.h"

namespace {

using file_watcher_paths::directoryOf;
using file_watcher_paths::normalised;

std::wstring widen(const std::string& text)
{
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::string narrow(const wchar_t* text, size_t length)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), utf8.data(), size, nullptr, nullptr);
    return utf8;
}

// Written (a file's contents change as it is written, not only when closed),
// created, or moved in over the old name.
constexpr DWORD kWatchedChanges = FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_FILE_NAME;

// A write in place comes as several notices (the data, then the time of last
// write), and no notice says the writer closed the file: a file is reported once
// its notices have been quiet this long, so one save is one change and a reader
// does not take a file its writer is still writing.
constexpr ULONGLONG kQuietMilliseconds = 50;

// One watched directory: its handle and the notice read pending on it.
struct Directory {
    HANDLE handle = INVALID_HANDLE_VALUE;
    OVERLAPPED overlapped{};
    alignas(DWORD) char buffer[16 * 1024];

    bool read()
    {
        overlapped = OVERLAPPED{};
        return ReadDirectoryChangesW(handle, buffer, sizeof buffer, FALSE, kWatchedChanges, nullptr, &overlapped,
                                     nullptr) != 0;
    }
};

} // namespace

// A completion port collects every directory's notices; key 0 ends the thread.
struct FileWatcher::System {
    HANDLE port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
    int nextKey = 1;
    std::unordered_map<int, std::unique_ptr<Directory>> open; // key -> directory
};

FileWatcher::FileWatcher()
    : system(std::make_unique<System>())
{
    if (valid())
        thread = std::thread(&FileWatcher::run, this);
}

FileWatcher::~FileWatcher()
{
    if (thread.joinable()) {
        PostQueuedCompletionStatus(system->port, 0, 0, nullptr);
        thread.join();
    }
    unwatchAll();
    if (system->port)
        CloseHandle(system->port);
}

bool FileWatcher::valid() const
{
    return system->port != nullptr;
}

bool FileWatcher::watch(const std::string& path)
{
    if (!valid())
        return false;
    const std::string file = normalised(path);
    const std::string directory = directoryOf(file);
    std::lock_guard lock(mutex);
    for (const auto& entry : directories) {
        if (entry.second == directory) {
            files[file] = path;
            return true;
        }
    }
    auto watched = std::make_unique<Directory>();
    watched->handle = CreateFileW(widen(directory).c_str(), FILE_LIST_DIRECTORY,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (watched->handle == INVALID_HANDLE_VALUE)
        return false;
    const int key = system->nextKey++;
    if (!CreateIoCompletionPort(watched->handle, system->port, static_cast<ULONG_PTR>(key), 0) || !watched->read()) {
        CloseHandle(watched->handle);
        return false;
    }
    system->open[key] = std::move(watched);
    directories[key] = directory;
    files[file] = path;
    return true;
}

void FileWatcher::unwatchAll()
{
    std::lock_guard lock(mutex);
    for (auto& entry : system->open) {
        Directory& watched = *entry.second;
        // A cancelled read ends later, and writes its buffer and its OVERLAPPED
        // as it ends: they are freed only once it has (and never if it does not
        // end within a second).
        DWORD bytes = 0;
        const bool ended = !CancelIoEx(watched.handle, &watched.overlapped)
            || GetOverlappedResultEx(watched.handle, &watched.overlapped, &bytes, 1000, FALSE)
            || GetLastError() != WAIT_TIMEOUT;
        CloseHandle(watched.handle);
        if (!ended)
            static_cast<void>(entry.second.release());
    }
    system->open.clear();
    directories.clear();
    files.clear();
}

void FileWatcher::run()
{
    // Files with notices not yet quiet: normalised path -> time of the last one.
    std::unordered_map<std::string, ULONGLONG> settling;
    const auto reportSettled = [&] {
        const ULONGLONG now = GetTickCount64();
        std::lock_guard lock(mutex);
        for (auto it = settling.begin(); it != settling.end();) {
            if (now - it->second >= kQuietMilliseconds) {
                noteChanged(it->first);
                it = settling.erase(it);
            } else {
                ++it;
            }
        }
    };
    for (;;) {
        DWORD wait = INFINITE;
        if (!settling.empty()) {
            const ULONGLONG now = GetTickCount64();
            ULONGLONG next = ~0ULL;
            for (const auto& entry : settling)
                next = std::min(next, entry.second + kQuietMilliseconds);
            wait = next > now ? static_cast<DWORD>(next - now) : 0;
        }
        DWORD bytes = 0;
        ULONG_PTR key = 0;
        OVERLAPPED* overlapped = nullptr;
        const BOOL ok = GetQueuedCompletionStatus(system->port, &bytes, &key, &overlapped, wait);
        if (!ok && overlapped == nullptr) {
            reportSettled(); // the wait ran out
            continue;
        }
        if (key == 0)
            return;
        {
            std::lock_guard lock(mutex);
            const auto found = system->open.find(static_cast<int>(key));
            if (!ok || found == system->open.end() || overlapped != &found->second->overlapped)
                continue; // a cancelled read of a directory no longer watched
            Directory& watched = *found->second;
            const std::string& directory = directories[static_cast<int>(key)];
            const ULONGLONG now = GetTickCount64();
            for (DWORD at = 0; bytes > 0;) {
                const auto* notice = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(watched.buffer + at);
                if (notice->Action == FILE_ACTION_ADDED || notice->Action == FILE_ACTION_MODIFIED
                    || notice->Action == FILE_ACTION_RENAMED_NEW_NAME)
                    settling[normalised(directory + "/"
                                        + narrow(notice->FileName, notice->FileNameLength / sizeof(wchar_t)))] = now;
                if (notice->NextEntryOffset == 0)
                    break;
                at += notice->NextEntryOffset;
            }
            watched.read();
        }
        reportSettled();
    }
}
