// What tests do differently per system (system_posix.cpp, system_win32.cpp).
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

// Sets (or with nullptr removes) an environment variable of this process.
void setEnvironment(const char* name, const char* value);
// Sets PATH; pathSeparator() is what separates its entries.
void setPath(const std::string& path);
const char* pathSeparator();
// Closes a C runtime file descriptor.
void closeDescriptor(int fd);
// Asks this process to stop as Ctrl+C at its terminal does: SIGINT on Linux, a
// Ctrl+C event of its console on Windows. False when it could not be sent.
bool sendInterrupt();
// Pages of fresh memory of at least `size` bytes (nullptr when none), and their
// release, after which any access to them faults.
void* mapPages(size_t size);
void unmapPages(void* pages, size_t size);
// Runs a command line through the system's shell and answers its exit code, or
// -1 when it did not end by itself.
int runShellCommand(const std::string& command);
// Moves the last modification time of the file at `path` by `step`, to the
// precision the file system keeps (std::filesystem::last_write_time sets whole
// seconds on Windows). False when it could not.
bool moveModifiedTime(const std::string& path, std::chrono::nanoseconds step);
// The colour (red, green, blue) that the display shows at the screen position
// (x, y), empty when it cannot be read: from the X server on Linux (Mesa's
// software front buffer cannot be read back through GL), from the screen's
// device context on Windows.
std::vector<int> shownPixel(int x, int y);
// The number of threads this process runs now.
int threadCount();
