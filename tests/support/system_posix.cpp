/*
 * Implements the per-system test helpers with POSIX calls, /proc and an external screen capture
 * command. The functions share no state, and failures come back as return values where the
 * interface has one.
 */
#include "support/system.h"

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <system_error>

void setEnvironment(const char* name, const char* value)
{
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

void setPath(const std::string& path)
{
    setenv("PATH", path.c_str(), 1);
}

const char* pathSeparator()
{
    return ":";
}

void closeDescriptor(int fd)
{
    close(fd);
}

bool sendInterrupt()
{
    // The signal goes to the calling thread, so an installed handler has run by the time raise()
    // returns.
    return std::raise(SIGINT) == 0;
}

void* mapPages(size_t size)
{
    void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure as MAP_FAILED, which is not null, so it is translated for callers that
    // test for nullptr.
    return pages == MAP_FAILED ? nullptr : pages;
}

void unmapPages(void* pages, size_t size)
{
    munmap(pages, size);
}

int runShellCommand(const std::string& command)
{
    const int status = std::system(command.c_str());
    // The wait status packs the exit code with other bits; a shell killed by a signal has no exit
    // code and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool moveModifiedTime(const std::string& path, std::chrono::nanoseconds step)
{
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(path, ec);
    if (!ec)
        std::filesystem::last_write_time(
            path, time + std::chrono::duration_cast<std::filesystem::file_time_type::duration>(step), ec);
    return !ec;
}

std::vector<int> shownPixel(int x, int y)
{
    // ImageMagick's import reads the root window.
    const std::string command = "import -window root -crop 1x1+" + std::to_string(x) + "+" + std::to_string(y) +
        " -depth 8 txt:- 2>/dev/null";
    std::vector<int> rgb;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return rgb;
    char line[256];
    // Reads to the end of the output; lines that do not match, such as the header, leave `rgb`
    // untouched, so a failed capture gives an empty result.
    while (std::fgets(line, sizeof line, pipe)) {
        int r = 0, g = 0, b = 0;
        // "0,0: (255,0,0)  #FF0000  red"
        if (std::sscanf(line, "0,0: (%d,%d,%d", &r, &g, &b) == 3)
            rgb = {r, g, b};
    }
    pclose(pipe);
    return rgb;
}

int threadCount()
{
    // The kernel keeps one entry here per thread, and directory_iterator skips "." and "..", so
    // the count needs no correction.
    return static_cast<int>(
        std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator()));
}
