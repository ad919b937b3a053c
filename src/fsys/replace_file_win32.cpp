/*
 * Replaces a file's contents by writing a temporary beside it and moving that over the target, so
 * the target keeps its old bytes until the move. A PendingFile owns at most one temporary: create
 * opens it, commitAs flushes, closes and moves it, and discard or the destructor removes one that
 * was not moved. A null handle means nothing is pending. The temporary stays open without delete
 * sharing while its writer works, which is also how removeStaleTemporaries tells a live one from
 * one left behind.
 */
#include "fsys/replace_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

#include "fsys/utf16.h"

namespace fsys {

namespace {

constexpr wchar_t kTemporaryMark[] = L".brask-tmp-";
constexpr size_t kRandomLength = 6;
// Keeps the temporary's name within the 255 units NTFS allows: 1 for the dot + 200 + 11 for the
// mark + 6 random = 218.
constexpr size_t kMaxBaseInName = 200;

// The default argument is evaluated at each call, so call this before another system call changes
// the last error, or pass a code saved earlier.
std::string describe(const std::string& what, const std::string& path, DWORD code = GetLastError())
{
    return what + " " + path + ": " + std::system_category().message(static_cast<int>(code));
}

std::filesystem::path parentOf(const std::string& path)
{
    const std::filesystem::path parent = std::filesystem::path(widen(path)).parent_path();
    return parent.empty() ? std::filesystem::path(L".") : parent;
}

std::wstring randomSuffix()
{
    static const wchar_t letters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
    // One generator per thread, so no lock is needed. The process id goes into the upper 32 bits
    // of the seed, which keeps processes apart even if the random device repeats a value.
    thread_local std::mt19937_64 generator(std::random_device{}() ^ (static_cast<uint64_t>(GetCurrentProcessId()) << 32));
    std::wstring text(kRandomLength, L'x');
    for (wchar_t& c : text)
        c = letters[generator() % (sizeof letters / sizeof letters[0] - 1)];
    return text;
}

// Needs a leading dot and the mark just before the last six characters, whatever those six are: in
// ".a.txt.brask-tmp-abc123" (23 long) the mark is looked for at 23 - 6 - 11 = 6.
bool isTemporaryName(const std::wstring& name)
{
    const size_t mark = sizeof kTemporaryMark / sizeof kTemporaryMark[0] - 1;
    return name.size() >= 1 + mark + kRandomLength && name[0] == L'.' &&
        name.compare(name.size() - kRandomLength - mark, mark, kTemporaryMark) == 0;
}

// Opens a temporary file (or directory) as its writer holds it: without delete
// sharing, so nobody removes it while it is held.
HANDLE openHeld(const std::filesystem::path& path, bool directory, DWORD disposition)
{
    return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       disposition, directory ? FILE_FLAG_BACKUP_SEMANTICS : FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool writeAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // _write takes an unsigned count but returns an int, so 1 GiB a call keeps the result in
        // range. A short write just moves done on and the loop sends the rest.
        const unsigned chunk = static_cast<unsigned>(std::min<size_t>(bytes.size() - done, 1u << 30));
        const int n = _write(fd, bytes.data() + done, chunk);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool syncDirectory(const std::string&, std::string&)
{
    // A rename with MOVEFILE_WRITE_THROUGH is on the disk when it returns.
    return true;
}

PendingFile::~PendingFile()
{
    discard();
}

bool PendingFile::create(const std::string& path, std::string& error, bool directory)
{
    discard();
    finalPath = path;
    isDirectory = directory;
    std::wstring base = std::filesystem::path(widen(path)).filename().wstring();
    if (base.size() > kMaxBaseInName)
        base.resize(kMaxBaseInName);
    DWORD code = ERROR_FILE_EXISTS;
    // The code starts as a name collision to let the first attempt in. Only another collision
    // draws a new name; a different error ends the loop at once.
    for (int attempt = 0; attempt < 100 && (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS); ++attempt) {
        // Beside the target, so the later move stays on one volume: MoveFileExW without
        // MOVEFILE_COPY_ALLOWED cannot take a file to another.
        const std::filesystem::path candidate = parentOf(path) / (L"." + base + kTemporaryMark + randomSuffix());
        if (directory && !CreateDirectoryW(candidate.c_str(), nullptr)) {
            code = GetLastError();
            continue;
        }
        const HANDLE opened = openHeld(candidate, directory, directory ? OPEN_EXISTING : CREATE_NEW);
        if (opened == INVALID_HANDLE_VALUE) {
            // Saved before RemoveDirectoryW can overwrite it.
            code = GetLastError();
            if (directory)
                RemoveDirectoryW(candidate.c_str());
            continue;
        }
        handle = opened;
        // From here the descriptor owns the handle, so a file is closed with _close alone. A
        // directory has no descriptor, and 0 only fills the field.
        fd = directory ? 0 : _open_osfhandle(reinterpret_cast<intptr_t>(opened), _O_BINARY);
        temporary = narrow(candidate.wstring());
        return true;
    }
    error = describe("cannot create a temporary file for", path, code);
    return false;
}

bool PendingFile::commitAs(const std::string& target, bool replace, std::string& error)
{
    if (!handle) {
        error = "nothing to commit to " + target;
        return false;
    }
    // The contents are flushed before the rename makes them visible under the target's name. On
    // failure the handle is still open, so the temporary stays pending.
    if (!isDirectory && !FlushFileBuffers(static_cast<HANDLE>(handle))) {
        error = describe("cannot write", temporary);
        return false;
    }
    // Moved only once closed: it is open without delete sharing.
    if (isDirectory)
        CloseHandle(static_cast<HANDLE>(handle));
    else
        _close(fd);
    handle = nullptr;
    fd = -1;
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!MoveFileExW(widen(temporary).c_str(), widen(target).c_str(), flags)) {
        const DWORD code = GetLastError();
        // A name that is taken fails in Linux's words (EEXIST), on every system.
        error = !replace && (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS)
            ? "cannot rename " + temporary + " to " + target + ": File exists"
            : describe("cannot rename " + temporary + " to", target, code);
        // Still pending: held again, for another name, discard() or the destructor.
        const HANDLE reopened = openHeld(widen(temporary), isDirectory, OPEN_EXISTING);
        if (reopened != INVALID_HANDLE_VALUE) {
            handle = reopened;
            fd = isDirectory ? 0 : _open_osfhandle(reinterpret_cast<intptr_t>(reopened), _O_BINARY);
            // The reopened file starts at offset 0; without the seek, further writes would
            // overwrite what is already there.
            if (fd >= 0 && !isDirectory)
                _lseeki64(fd, 0, SEEK_END);
        } else {
            // It could not be held again, so it is removed and the object is left with nothing
            // pending.
            std::error_code ignored;
            std::filesystem::remove_all(widen(temporary), ignored);
            temporary.clear();
        }
        return false;
    }
    temporary.clear();
    return true;
}

bool PendingFile::flush(std::string& error)
{
    if (!handle)
        return false;
    // A directory's files were closed by their writer; Windows writes them out.
    if (isDirectory || FlushFileBuffers(static_cast<HANDLE>(handle)))
        return true;
    error = describe("cannot write", temporary);
    return false;
}

void PendingFile::discard()
{
    if (!handle)
        return;
    // Closed first: the handle is open without delete sharing, so the removal below would fail
    // while it is held.
    if (isDirectory)
        CloseHandle(static_cast<HANDLE>(handle));
    else
        _close(fd);
    handle = nullptr;
    fd = -1;
    std::error_code ignored;
    std::filesystem::remove_all(widen(temporary), ignored);
    temporary.clear();
}

// The lock is the open handle, not the file's existence, so a file already on disk does not block
// it. A lock this object held before is given up first, even if taking the new one then fails.
bool FileLock::acquire(const std::string& path, std::string& error, bool& busy)
{
    release();
    // No sharing: a second opener fails; deleted when the handle closes.
    const HANDLE opened = CreateFileW(widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // Tells a lock held elsewhere from other failures: a denied access, for example, gives
        // false.
        busy = code == ERROR_SHARING_VIOLATION;
        error = describe("cannot lock", path, code);
        return false;
    }
    busy = false;
    handle = opened;
    lockPath = path;
    return true;
}

void FileLock::release()
{
    if (!handle)
        return;
    CloseHandle(static_cast<HANDLE>(handle));
    handle = nullptr;
    lockPath.clear();
}

int removeStaleTemporaries(const std::string& directory)
{
    int removed = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(widen(directory), ec)) {
        const std::wstring name = entry.path().filename().wstring();
        if (!isTemporaryName(name) || entry.is_symlink(ec))
            continue;
        // Opening it without sharing fails while its writer lives.
        const HANDLE probe = CreateFileW(entry.path().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (probe == INVALID_HANDLE_VALUE)
            continue;
        // Must be closed before the removal, as the probe itself shares nothing.
        CloseHandle(probe);
        std::error_code failed;
        std::filesystem::remove_all(entry.path(), failed);
        removed += failed ? 0 : 1;
    }
    return removed;
}

bool replaceFile(const std::string& path, const std::string& bytes, std::string& error)
{
    error.clear();
    // A first save in a new project: its directory may not exist yet.
    const std::filesystem::path parent = parentOf(path);
    std::error_code made;
    if (!std::filesystem::is_directory(parent) && !std::filesystem::create_directories(parent, made)) {
        error = "cannot create the directory " + narrow(parent.wstring()) + ": " + made.message();
        return false;
    }
    removeStaleTemporaries(narrow(parent.wstring()));
    // If the write below fails, this object's destructor removes the temporary and the target is
    // left as it was.
    PendingFile file;
    if (!file.create(path, error))
        return false;
    if (!writeAll(file.descriptor(), bytes)) {
        error = describe("cannot write", file.temporaryPath());
        return false;
    }
    return file.commit(error);
}

} // namespace fsys
