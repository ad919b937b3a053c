#include "host/host_system.h"

#include <windows.h>
#include <shellapi.h>

namespace {

std::string narrow(const wchar_t* text)
{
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

} // namespace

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
