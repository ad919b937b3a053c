#include "host/new_project.h"

#include <SDL.h>

#include <cstdio>
#include <system_error>

namespace fs = std::filesystem;

std::vector<fs::path> templateCandidates(const fs::path& executableDirectory)
{
    return {executableDirectory / "share" / "brask" / "template",
            executableDirectory.parent_path() / "share" / "brask" / "template"};
}

namespace {

// 'PATH', built by appending (GCC 12 takes a quote put before a string for an
// overlapping copy, a false -Wrestrict warning at -O3).
std::string quoted(const fs::path& path)
{
    std::string text = "'";
    text += path.string();
    text += "'";
    return text;
}

} // namespace

std::string createProject(const fs::path& templateDirectory, const fs::path& directory)
{
    std::error_code error;
    if (fs::exists(directory, error)) {
        if (!fs::is_directory(directory, error))
            return quoted(directory) + " exists and is not a directory";
        if (!fs::is_empty(directory, error))
            return quoted(directory) + " is not empty; a new project needs a new or empty directory";
    }
    if (error)
        return "cannot look at '" + directory.string() + "': " + error.message();
    fs::create_directories(directory, error);
    if (error)
        return "cannot create '" + directory.string() + "': " + error.message();
    // Entry by entry into the directory, which exists by now: on Windows the C++
    // library takes two directories of one drive for the same one (their inode
    // numbers from _wstat are 0) and refuses to copy one into the other.
    for (fs::directory_iterator entry(templateDirectory, error), end; !error && entry != end;
         entry.increment(error)) {
        fs::copy(entry->path(), directory / entry->path().filename(), fs::copy_options::recursive, error);
        if (error)
            break;
    }
    if (error)
        return "cannot copy the template into '" + directory.string() + "': " + error.message();
    return "";
}

int runNewCommand(const std::string& program, const std::vector<std::string>& arguments)
{
    if (arguments.size() != 1 || arguments[0].empty() || arguments[0][0] == '-') {
        std::fprintf(stderr, "usage: %s new DIR\n\nWrites a new project into DIR (a new or empty directory).\n",
                     program.c_str());
        return 2;
    }
    char* base = SDL_GetBasePath();
    fs::path executableDirectory = base ? fs::path(base) : fs::current_path();
    SDL_free(base);
    // SDL's answer ends in a separator: without it, the parent is the tree's root.
    if (executableDirectory.filename().empty())
        executableDirectory = executableDirectory.parent_path();
    fs::path found;
    std::error_code ignored;
    for (const fs::path& candidate : templateCandidates(executableDirectory))
        if (fs::is_regular_file(candidate / "data" / "scripts" / "main.tcl", ignored)) {
            found = candidate;
            break;
        }
    if (found.empty()) {
        std::string looked;
        for (const fs::path& candidate : templateCandidates(executableDirectory))
            looked += (looked.empty() ? "" : " and ") + candidate.string();
        std::fprintf(stderr, "%s new: no project template beside the program (looked in %s)\n", program.c_str(),
                     looked.c_str());
        return 1;
    }
    const std::string error = createProject(found, arguments[0]);
    if (!error.empty()) {
        std::fprintf(stderr, "%s new: %s\n", program.c_str(), error.c_str());
        return 1;
    }
    // The program by its full path: the hints are run from the new directory.
    const std::string brask = (executableDirectory / fs::path(program).filename()).lexically_normal().string();
    std::printf("Created the project %s. Next:\n"
                "  cd %s\n"
                "  %s --edit            # open it in the editor\n"
                "  %s                   # play it\n"
                "  %s --export demo.mp4 # render a video\n",
                arguments[0].c_str(), arguments[0].c_str(), brask.c_str(), brask.c_str(), brask.c_str());
    return 0;
}
