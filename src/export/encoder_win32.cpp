/*
 * Runs child processes through the Win32 API and feeds an encoder through C runtime descriptors.
 * Encoder makes the pipes, packs the child's ends into a start-up block, starts the program and
 * closes its own copies of those ends. Pictures then go through writeAll, and samples through the
 * descriptor handed out, until finish or abort ends the process. process holds the process handle,
 * and -1 marks that none is left to wait for or close. Names and arguments arrive as UTF-8 and are
 * widened before Windows sees them.
 */
#include "export/encoder.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace {

std::wstring widen(const std::string& text)
{
    // The length -1 makes the count include the closing zero: "abc" gives 4, so the string is made
    // 3 long and the second call's zero lands on its terminator. A failed conversion gives 0 and
    // an empty string.
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(size > 0 ? size - 1 : 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), size);
    return wide;
}

std::string lastError()
{
    return std::system_category().message(static_cast<int>(GetLastError()));
}

// One argument quoted as the C runtime's command-line parser reads it back.
std::wstring quoted(const std::wstring& argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring out = L"\"";
    for (size_t i = 0;; ++i) {
        size_t backslashes = 0;
        while (i < argument.size() && argument[i] == L'\\') {
            ++i;
            ++backslashes;
        }
        if (i == argument.size()) {
            out.append(backslashes * 2, L'\\');
            break;
        }
        if (argument[i] == L'"')
            out.append(backslashes * 2 + 1, L'\\');
        else
            out.append(backslashes, L'\\');
        out.push_back(argument[i]);
    }
    out.push_back(L'"');
    return out;
}

// A pipe whose read end the child inherits; the write end is the engine's, as
// a C runtime descriptor.
bool makePipe(HANDLE& childEnd, int& writeEnd)
{
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!CreatePipe(&read, &write, &inherit, 1 << 20))
        return false;
    // Were the write end inherited, the child would hold its own input open and never see it end.
    SetHandleInformation(write, HANDLE_FLAG_INHERIT, 0);
    // The descriptor takes over the handle, so _close frees both. Binary mode keeps a byte 10 in
    // the raw data from becoming 13, 10.
    writeEnd = _open_osfhandle(reinterpret_cast<intptr_t>(write), _O_WRONLY | _O_BINARY);
    if (writeEnd < 0) {
        CloseHandle(read);
        CloseHandle(write);
        return false;
    }
    childEnd = read;
    return true;
}

void closeIfOpen(int& fd)
{
    if (fd >= 0)
        _close(fd);
    fd = -1;
}

void closeIfOpen(HANDLE& handle)
{
    if (handle && handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
    handle = nullptr;
}

// The C runtime hands descriptors to a child it starts in a block of the start-up
// information: their count, one flag byte each, then their handles. The child's
// runtime opens descriptors 0 to count-1 from it, so ffmpeg's pipe:3 and pipe:4
// read the pipes as on Linux.
std::vector<unsigned char> descriptorBlock(const std::vector<HANDLE>& handles)
{
    constexpr unsigned char kOpen = 0x01, kPipe = 0x08, kDevice = 0x40;
    const auto count = static_cast<int>(handles.size());
    // On 64-bit Windows five handles take 4 + 5 * (1 + 8) = 49 bytes; the handles start at offset
    // 9, unaligned, hence memcpy.
    std::vector<unsigned char> block(sizeof(int) + handles.size() * (1 + sizeof(HANDLE)));
    std::memcpy(block.data(), &count, sizeof count);
    unsigned char* flags = block.data() + sizeof count;
    unsigned char* slots = flags + handles.size();
    for (size_t i = 0; i < handles.size(); ++i) {
        // A missing handle keeps its place with flags 0, so the samples stay descriptor 4 when
        // there is no video.
        HANDLE handle = handles[i] ? handles[i] : INVALID_HANDLE_VALUE;
        flags[i] = 0;
        if (handle != INVALID_HANDLE_VALUE) {
            const DWORD type = GetFileType(handle);
            flags[i] = static_cast<unsigned char>(
                kOpen | (type == FILE_TYPE_PIPE ? kPipe : 0) | (type == FILE_TYPE_CHAR ? kDevice : 0));
        }
        std::memcpy(slots + i * sizeof(HANDLE), &handle, sizeof handle);
    }
    return block;
}

HANDLE inheritable(HANDLE handle)
{
    // The caller owns the copy and closes it; null, for a missing handle or a failed copy, becomes
    // a closed slot in the encoder's descriptor block.
    HANDLE copy = nullptr;
    if (handle && handle != INVALID_HANDLE_VALUE
        && DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return copy;
    return nullptr;
}

} // namespace

// Windows' pipes block: the program's messages go straight to the console.
struct Encoder::ErrorReader { };

bool writeAll(int fd, const void* data, size_t size, const GiveUp&)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        // _write returns an int, so larger counts could not be reported: 2.5 GiB goes as 1, 1 and
        // 0.5. giveUp is not asked, as each write blocks until it is done.
        const unsigned chunk = static_cast<unsigned>(std::min<size_t>(size, 1u << 30));
        const int n = _write(fd, bytes, chunk);
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

std::string findOnPath(const std::string& program)
{
    const wchar_t* path = _wgetenv(L"PATH");
    const std::wstring dirs = path ? path : L"";
    const std::wstring name = widen(program);
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = std::min(dirs.find(L';', start), dirs.size());
        const std::wstring dir = dirs.substr(start, end - start);
        // Both names are tried in one directory before the next one; only existence is checked,
        // and directories are passed over.
        for (const std::wstring& candidate : {name, name + L".exe"}) {
            const std::wstring full = (dir.empty() ? L"." : dir) + L"\\" + candidate;
            const DWORD attributes = GetFileAttributesW(full.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
                const int size = WideCharToMultiByte(CP_UTF8, 0, full.c_str(), -1, nullptr, 0, nullptr, nullptr);
                std::string utf8(static_cast<size_t>(size - 1), '\0');
                WideCharToMultiByte(CP_UTF8, 0, full.c_str(), -1, utf8.data(), size, nullptr, nullptr);
                return utf8;
            }
        }
        start = end + 1;
    }
    return "";
}

Encoder::Encoder(const std::string& program, const std::vector<std::string>& arguments, bool video,
                 std::string& error)
{
    const std::string executable = findOnPath(program);
    if (executable.empty()) {
        error = program + " not found on PATH";
        return;
    }
    HANDLE videoRead = nullptr;
    HANDLE audioRead = nullptr;
    if ((video && !makePipe(videoRead, videoPipe)) || !makePipe(audioRead, audioPipe)) {
        error = "cannot make a pipe: " + lastError();
        closeIfOpen(videoRead);
        closeIfOpen(audioRead);
        closeIfOpen(videoPipe);
        closeIfOpen(audioPipe);
        return;
    }

    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE nothing = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                                 0, nullptr);
    HANDLE output = inheritable(GetStdHandle(STD_OUTPUT_HANDLE));
    HANDLE errors = inheritable(GetStdHandle(STD_ERROR_HANDLE));
    // The index is the child's descriptor number, so the order must match kVideoInput = 3 and
    // kAudioInput = 4.
    std::vector<HANDLE> descriptors = {nothing, output, errors, video ? videoRead : nullptr, audioRead};
    std::vector<unsigned char> block = descriptorBlock(descriptors);

    std::wstring commandLine = quoted(widen(program));
    for (const std::string& argument : arguments)
        commandLine += L" " + quoted(widen(argument));

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nothing;
    startup.hStdOutput = output;
    startup.hStdError = errors;
    startup.cbReserved2 = static_cast<WORD>(block.size());
    startup.lpReserved2 = block.data();
    PROCESS_INFORMATION started{};
    // The full path picks the program, while the command line names it as given. CreateProcessW
    // may write into that line, hence the mutable buffer. TRUE lets the child inherit the handles,
    // and the new group keeps Ctrl+C from it.
    const BOOL ok = CreateProcessW(widen(executable).c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                   CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &started);
    // Read before the closes below, which may overwrite the error.
    const std::string why = ok ? "" : lastError();
    // The child has its own copies now. If ours of the read ends stayed open, writing to a dead
    // program would in the end block instead of failing.
    closeIfOpen(nothing);
    closeIfOpen(output);
    closeIfOpen(errors);
    closeIfOpen(videoRead);
    closeIfOpen(audioRead);
    if (!ok) {
        error = "cannot start " + executable + ": " + why;
        closeIfOpen(videoPipe);
        closeIfOpen(audioPipe);
        return;
    }
    // Only the process handle is kept, for finish or abort to wait on and close.
    CloseHandle(started.hThread);
    process = reinterpret_cast<std::intptr_t>(started.hProcess);
}

Encoder::~Encoder()
{
    abort();
}

void Encoder::abort()
{
    closeIfOpen(videoPipe);
    closeIfOpen(audioPipe);
    if (process > 0) {
        const auto handle = reinterpret_cast<HANDLE>(process);
        // Termination only begins here; the wait ensures that the program has let go of its files
        // before the caller removes them.
        TerminateProcess(handle, 1);
        WaitForSingleObject(handle, INFINITE);
        CloseHandle(handle);
    }
    process = -1;
}

bool Encoder::writeVideo(const void* data, size_t size, const GiveUp& giveUp)
{
    return videoPipe >= 0 && writeAll(videoPipe, data, size, giveUp);
}

void Encoder::closeVideo()
{
    closeIfOpen(videoPipe);
}

int Encoder::takeAudioDescriptor()
{
    // From now on the thread owns the descriptor; finish and abort see -1 and skip it.
    const int fd = audioPipe;
    audioPipe = -1;
    return fd;
}

std::string Encoder::messages()
{
    return "";
}

bool Encoder::finish(int& exitStatus, const GiveUp& giveUp)
{
    closeIfOpen(videoPipe);
    closeIfOpen(audioPipe);
    exitStatus = -1;
    if (process <= 0)
        return false;
    const auto handle = reinterpret_cast<HANDLE>(process);
    // Cleared first, so the destructor's abort does not close the handle a second time.
    process = -1;
    DWORD code = 0;
    DWORD wait = WAIT_TIMEOUT;
    // Waiting in slices of 100 ms gives giveUp a turn between them.
    while ((wait = WaitForSingleObject(handle, 100)) == WAIT_TIMEOUT) {
        if (giveUp && giveUp()) {
            // 137, as a killed program reports on Linux, lets Export::run tell a kill from a
            // failure.
            TerminateProcess(handle, 128 + 9);
            wait = WaitForSingleObject(handle, INFINITE);
            break;
        }
    }
    const bool waited = wait == WAIT_OBJECT_0 && GetExitCodeProcess(handle, &code);
    CloseHandle(handle);
    if (!waited)
        return false;
    // A crash code such as 0xC0000005 turns negative here: -1073741819.
    exitStatus = static_cast<int>(code);
    return exitStatus == 0;
}

bool runProgram(const std::string& program, const std::vector<std::string>& arguments, std::string& output)
{
    output.clear();
    const std::string executable = findOnPath(program);
    if (executable.empty())
        return false;
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return false;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    HANDLE nothing = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                                 0, nullptr);
    HANDLE errors = inheritable(GetStdHandle(STD_ERROR_HANDLE));
    std::wstring commandLine = quoted(widen(program));
    for (const std::string& argument : arguments)
        commandLine += L" " + quoted(widen(argument));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nothing;
    startup.hStdOutput = writeEnd;
    startup.hStdError = errors;
    PROCESS_INFORMATION started{};
    const BOOL ok = CreateProcessW(widen(executable).c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                   nullptr, &startup, &started);
    closeIfOpen(nothing);
    closeIfOpen(errors);
    // Our write end must close before the loop, or ReadFile would wait on after the child has
    // gone. The pipe is drained before the wait, since a child facing a full pipe would never
    // exit.
    closeIfOpen(writeEnd);
    if (!ok) {
        closeIfOpen(readEnd);
        return false;
    }
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
        output.append(buffer, got);
    closeIfOpen(readEnd);
    DWORD code = 1;
    WaitForSingleObject(started.hProcess, INFINITE);
    GetExitCodeProcess(started.hProcess, &code);
    CloseHandle(started.hProcess);
    CloseHandle(started.hThread);
    return code == 0;
}

std::string programOutput(const std::string& program, const std::vector<std::string>& arguments)
{
    const std::string executable = findOnPath(program);
    if (executable.empty())
        return "";
    std::wstring command = quoted(widen(executable));
    for (const std::string& argument : arguments)
        command += L" " + quoted(widen(argument));
    command += L" 2>NUL";
    // _wpopen hands the line to cmd.exe, which takes off one pair of outer quotes.
    std::string text;
    // Binary mode keeps the output's bytes as they come, CR LF line ends included. The exit status
    // is not looked at: whatever was written is returned.
    FILE* pipe = _wpopen((L"\"" + command + L"\"").c_str(), L"rb");
    if (!pipe)
        return text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, n);
    _pclose(pipe);
    return text;
}
