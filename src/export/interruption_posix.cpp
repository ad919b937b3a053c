/*
 * Turns SIGINT and SIGTERM into either the end of the process or a counted request, depending on
 * `armed`. The constructor resets the flags before it installs the handlers, and the destructor
 * puts the old handlers back. The handler and the methods meet only in the static variables, which
 * the whole process shares, so one scope at a time may live.
 */
#include "export/interruption.h"

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>

namespace {

constexpr int kInterruptedStatus = 130;

// A signal handler can only reach objects of static storage; lock-free atomics
// are safe there and between threads.
std::atomic<bool> armed{false};
std::atomic<int> interruptions{0};
std::atomic<int64_t> firstInterruption{0};
char lockToRemove[4096];

int64_t monotonicSecond()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec;
}

// Uses write and _exit because stdio and a normal exit, with its destructors and flushes, are not
// allowed in a signal handler.
extern "C" void requestInterrupt(int)
{
    if (!armed.load()) {
        if (lockToRemove[0] != '\0')
            unlink(lockToRemove);
        static const char message[] = "WARNING: Export interrupted before the first frame: nothing was written\n";
        [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, message, sizeof message - 1);
        _exit(kInterruptedStatus);
    }
    if (interruptions.fetch_add(1) == 0)
        firstInterruption.store(monotonicSecond());
}

} // namespace

struct InterruptScope::Previous {
    struct sigaction interrupt { };
    struct sigaction terminate { };
    struct sigaction pipe { };
    struct sigaction fileSize { };
};

InterruptScope::InterruptScope()
    : previous(std::make_unique<Previous>())
{
    armed = false;
    interruptions = 0;
    lockToRemove[0] = '\0';
    struct sigaction action { };
    action.sa_handler = requestInterrupt;
    // Lets interrupted system calls resume, where the system supports it, instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previous->interrupt);
    sigaction(SIGTERM, &action, &previous->terminate);
    struct sigaction ignore { };
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previous->pipe);
    // A file size limit makes writes fail (EFBIG), like a full disk, instead of killing.
    sigaction(SIGXFSZ, &ignore, &previous->fileSize);
}

InterruptScope::~InterruptScope()
{
    sigaction(SIGINT, &previous->interrupt, nullptr);
    sigaction(SIGTERM, &previous->terminate, nullptr);
    sigaction(SIGPIPE, &previous->pipe, nullptr);
    sigaction(SIGXFSZ, &previous->fileSize, nullptr);
    lockToRemove[0] = '\0';
}

void InterruptScope::removeOnEnd(const std::string& path)
{
    // Cleared first: the handler never sees half a name.
    lockToRemove[0] = '\0';
    if (path.size() < sizeof lockToRemove) {
        // The first character goes in last, since a zero there tells the handler that there is no
        // file to remove.
        std::snprintf(lockToRemove + 1, sizeof lockToRemove - 1, "%s", path.c_str() + (path.empty() ? 0 : 1));
        lockToRemove[0] = path.empty() ? '\0' : path[0];
    }
}

void InterruptScope::arm()
{
    armed = true;
}

bool InterruptScope::interrupted() const
{
    return interruptions.load() != 0;
}

// Compares whole seconds: after a first interruption at second 100, `seconds` = 10 gives true from
// second 110.
bool InterruptScope::pastGrace(int seconds)
{
    const int seen = interruptions.load();
    return seen >= 2 || (seen == 1 && monotonicSecond() - firstInterruption.load() >= seconds);
}
