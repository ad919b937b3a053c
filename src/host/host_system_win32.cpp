/*
 * Windows start-up uses wide strings towards the system and UTF-8 inside, with narrow and widen
 * converting between them. Standard handles that are pipes become Tcl channels whose driver
 * functions call ReadFile and WriteFile directly; the channel's instance data is the handle
 * itself, so there is nothing to allocate or free. main calls setUpStandardChannels and
 * locateScriptLibrary between creating the interpreter and starting Tcl's main loop.
 */
#include "host/host_system.h"

#include <windows.h>
#include <shellapi.h>

#include <cerrno>

namespace {

std::string narrow(const wchar_t* text)
{
    // With length -1 the size counts the terminating zero: "ab" gives 3, so the string gets 2
    // characters and the second call's zero lands on the string's own terminator. A failed
    // conversion gives 0 and an empty string.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size > 0 ? size - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
    return utf8;
}

std::wstring widen(const std::string& text)
{
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(size > 0 ? size - 1 : 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), size);
    return wide;
}

HANDLE handleOf(ClientData data)
{
    return static_cast<HANDLE>(data);
}

int closeStandard(ClientData, Tcl_Interp*)
{
    // The process's standard handles outlive the interpreter.
    return 0;
}

int readStandard(ClientData data, char* buffer, int size, int* error)
{
    DWORD read = 0;
    if (ReadFile(handleOf(data), buffer, static_cast<DWORD>(size), &read, nullptr))
        return static_cast<int>(read);
    const DWORD code = GetLastError();
    // The writer closing its end shows up as a broken pipe; to Tcl a count of 0 means end of file,
    // not an error.
    if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF)
        return 0;
    *error = EIO;
    return -1;
}

int writeStandard(ClientData data, const char* buffer, int size, int* error)
{
    DWORD written = 0;
    if (WriteFile(handleOf(data), buffer, static_cast<DWORD>(size), &written, nullptr))
        return static_cast<int>(written);
    const DWORD code = GetLastError();
    *error = code == ERROR_BROKEN_PIPE || code == ERROR_NO_DATA ? EPIPE : EIO;
    return -1;
}

void watchStandard(ClientData, int)
{
    // No file events: the engine reads no standard input while it runs.
}

int standardHandle(ClientData data, int, ClientData* handle)
{
    *handle = data;
    return TCL_OK;
}

int blockStandard(ClientData, int)
{
    // Always blocking: the calls return when the pipe took or gave the bytes.
    return 0;
}

const Tcl_ChannelType standardPipeType = {
    "stdpipe",     TCL_CHANNEL_VERSION_5, closeStandard, readStandard,  writeStandard, nullptr, nullptr, nullptr,
    watchStandard, standardHandle,        nullptr,       blockStandard, nullptr,       nullptr, nullptr, nullptr,
    nullptr,
};

} // namespace

void setUpStandardChannels()
{
    struct Standard {
        int tclType;
        DWORD handleId;
        int mode;
        const char* name;
        const char* buffering;
    };
    // Tcl's own settings for its standard channels.
    const Standard standards[] = {
        {TCL_STDIN, STD_INPUT_HANDLE, TCL_READABLE, "stdin", "line"},
        {TCL_STDOUT, STD_OUTPUT_HANDLE, TCL_WRITABLE, "stdout", "line"},
        {TCL_STDERR, STD_ERROR_HANDLE, TCL_WRITABLE, "stderr", "none"},
    };
    for (const Standard& standard : standards) {
        const HANDLE handle = GetStdHandle(standard.handleId);
        // Consoles and files have Tcl channels without threads.
        if (handle == INVALID_HANDLE_VALUE || !handle || GetFileType(handle) != FILE_TYPE_PIPE)
            continue;
        const Tcl_Channel channel = Tcl_CreateChannel(&standardPipeType, standard.name, handle, standard.mode);
        Tcl_SetChannelOption(nullptr, channel, "-translation", "auto");
        Tcl_SetChannelOption(nullptr, channel, "-eofchar", "\032 {}");
        Tcl_SetChannelOption(nullptr, channel, "-buffering", standard.buffering);
        Tcl_SetStdChannel(channel, standard.tclType);
        // Registering with no interpreter takes a reference for the program itself, so the channel
        // is not closed when an interpreter drops its own.
        Tcl_RegisterChannel(nullptr, channel);
    }
}

std::vector<std::string> commandLineArguments(int argc, char** argv)
{
    SetConsoleOutputCP(CP_UTF8);
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(narrow(wide[i]));
    LocalFree(wide);
    return arguments;
}

void locateScriptLibrary(Tcl_Interp* interp)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // A path that does not fit is cut and the returned length equals the buffer's size, so
        // only a smaller length means the path is whole; the buffer doubles from MAX_PATH, 260 to
        // 520 and on.
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return;
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    std::string library = narrow(path.c_str());
    library.erase(library.find_last_of("\\/") + 1);
    for (char& c : library) {
        if (c == '\\')
            c = '/';
    }
    library += "lib/tcl" TCL_VERSION;
    // Without init.tcl there the variable is left alone and Tcl searches its usual places.
    // Tcl_Init reads tcl_library, so it must be set before that runs.
    if (GetFileAttributesW(widen(library + "/init.tcl").c_str()) != INVALID_FILE_ATTRIBUTES)
        Tcl_SetVar(interp, "tcl_library", library.c_str(), TCL_GLOBAL_ONLY);
}

bool displayAvailable()
{
    return true;
}

void interruptEndsStartingExport()
{
    // The console's Ctrl+C ends the process by default until the export handles it.
}
