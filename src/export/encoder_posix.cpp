/*
 * Starts child processes with posix_spawn or a shell and talks to them through pipes. An Encoder
 * finds the program, gives it the read ends and keeps the non-blocking write ends. Pictures go
 * through writeVideo and samples through the descriptor another thread takes, while an ErrorReader
 * thread drains standard error. finish or abort then reaps the child and sets process to -1, so
 * neither signals it again. The holder of the sample descriptor must close it before finish, or a
 * program still reading samples would never see their end.
 */
#include "export/encoder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

extern char** environ;

namespace {

// A pipe whose ends sit above the descriptors the child is given, so that
// moving them into place never lands on an end that is still in use.
bool makePipe(int& readEnd, int& writeEnd)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    // Each copy gets the lowest free number from 10 up, clear of 3 and 4. Close-on-exec keeps
    // these out of the child; only the copies dup2 makes there stay open.
    readEnd = fcntl(fds[0], F_DUPFD_CLOEXEC, 10);
    writeEnd = fcntl(fds[1], F_DUPFD_CLOEXEC, 10);
    close(fds[0]);
    close(fds[1]);
    return readEnd >= 0 && writeEnd >= 0;
}

void closeIfOpen(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// How long a blocked write or wait sleeps before it asks whether to give up.
constexpr int kPollMilliseconds = 100;
// Kept of the program's messages: enough for any real report.
constexpr size_t kMaxMessages = 64 * 1024;

} // namespace

// Passes the program's standard error on to ours and keeps a copy.
struct Encoder::ErrorReader {
    explicit ErrorReader(int fd)
        : fd(fd)
        , thread([this] { run(); })
    {
    }
    ~ErrorReader()
    {
        // The thread ends only when every write end of the pipe is closed, so the program must be
        // gone by now. fd is closed after the join because run reads from it.
        if (thread.joinable())
            thread.join();
        close(fd);
    }
    ErrorReader(const ErrorReader&) = delete;
    ErrorReader& operator=(const ErrorReader&) = delete;

    void run()
    {
        char buffer[4096];
        for (;;) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            // The result is ignored: even if our standard error fails, reading must go on, or the
            // program would block on a full pipe.
            writeAll(STDERR_FILENO, buffer, static_cast<size_t>(n), {});
            std::lock_guard lock(mutex);
            // Past the limit the text is still read but dropped. With 65000 bytes kept, a read of
            // 4096 adds only 65536 - 65000 = 536.
            text.append(buffer, std::min(static_cast<size_t>(n), kMaxMessages - std::min(kMaxMessages, text.size())));
        }
    }
    // Waits for the end of the program's output.
    std::string all()
    {
        if (thread.joinable())
            thread.join();
        std::lock_guard lock(mutex);
        return text;
    }

    int fd;
    std::mutex mutex;
    std::string text;
    // Declared last so that it starts after fd, mutex and text are built: run uses them at once.
    std::thread thread;
};

bool writeAll(int fd, const void* data, size_t size, const GiveUp& giveUp)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The reader is behind (or stopped): wait, but not past giving up.
            if (giveUp && giveUp())
                return false;
            // Sleeps until there is room or 100 ms pass; a timeout leaves revents at 0 and the
            // write is tried again. POLLERR on a pipe means that its last reader has closed.
            pollfd ready{fd, POLLOUT, 0};
            poll(&ready, 1, kPollMilliseconds);
            if (ready.revents & (POLLERR | POLLHUP | POLLNVAL))
                return false;
            continue;
        }
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

std::string findOnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    size_t start = 0;
    // The <= gives an empty last entry its turn: in "/bin:" the second start is 5, equal to the
    // size, and yields the current directory. An unset PATH yields it too.
    while (start <= dirs.size()) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string dir = dirs.substr(start, end - start);
        const std::filesystem::path candidate = std::filesystem::path(dir.empty() ? "." : dir) / program;
        if (access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate))
            return candidate.string();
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
    int videoRead = -1;
    int audioRead = -1;
    int errorRead = -1;
    int errorWrite = -1;
    if ((video && !makePipe(videoRead, videoPipe)) || !makePipe(audioRead, audioPipe) ||
        !makePipe(errorRead, errorWrite)) {
        // errno is read before the closes below, which could change it.
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        closeIfOpen(videoRead);
        closeIfOpen(audioRead);
        closeIfOpen(errorRead);
        closeIfOpen(errorWrite);
        closeIfOpen(videoPipe);
        closeIfOpen(audioPipe);
        return;
    }
    // A stalled program must not hold the engine in a write it cannot leave.
    for (int fd : {videoPipe, audioPipe})
        if (fd >= 0)
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);

    // These run in the child in the order added. dup2 leaves its target without close-on-exec, so
    // 2, 3 and 4 outlive the exec.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errorWrite, STDERR_FILENO);
    if (video)
        posix_spawn_file_actions_adddup2(&actions, videoRead, kVideoInput);
    posix_spawn_file_actions_adddup2(&actions, audioRead, kAudioInput);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // An ignored signal stays ignored across exec, so the child gets the default action back for
    // these three.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int result = posix_spawn(&pid, executable.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // Our copies of the child's ends must go: a held errorWrite would keep ErrorReader from seeing
    // the end, and held read ends would hide from writeAll that the program has gone.
    closeIfOpen(videoRead);
    closeIfOpen(audioRead);
    closeIfOpen(errorWrite);
    process = result == 0 ? pid : -1;
    if (result != 0) {
        error = "cannot start " + executable + ": " + std::strerror(result);
        closeIfOpen(videoPipe);
        closeIfOpen(audioPipe);
        closeIfOpen(errorRead);
        return;
    }
    errors = std::make_unique<ErrorReader>(errorRead);
}

Encoder::~Encoder()
{
    // This runs before errors is destroyed: the program must be dead first, or joining the reader
    // would wait for it.
    abort();
}

void Encoder::abort()
{
    closeIfOpen(videoPipe);
    closeIfOpen(audioPipe);
    if (process > 0) {
        const auto pid = static_cast<pid_t>(process);
        kill(pid, SIGKILL);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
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
    // Giving up ownership keeps finish and abort from closing a number the thread still uses or
    // that has been reused.
    const int fd = audioPipe;
    audioPipe = -1;
    return fd;
}

std::string Encoder::messages()
{
    return errors ? errors->all() : std::string();
}

bool Encoder::finish(int& exitStatus, const GiveUp& giveUp)
{
    closeIfOpen(videoPipe);
    closeIfOpen(audioPipe);
    exitStatus = -1;
    if (process <= 0)
        return false;
    const auto pid = static_cast<pid_t>(process);
    int status = 0;
    pid_t done;
    for (;;) {
        // WNOHANG returns 0 while the program runs; the sleep below makes that a look every 100 /
        // 5 = 20 ms.
        done = waitpid(pid, &status, WNOHANG);
        if (done != 0 && !(done < 0 && errno == EINTR))
            break;
        if (giveUp && giveUp()) {
            // Stopped or stuck: a stopped process dies of SIGKILL too.
            kill(pid, SIGKILL);
            // A program that ended just before the kill keeps its own status, even 0.
            while ((done = waitpid(pid, &status, 0)) < 0 && errno == EINTR) { }
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMilliseconds / 5));
    }
    // Cleared even on failure: the number may soon belong to another process, which abort must not
    // kill.
    process = -1;
    if (done < 0)
        return false;
    // Exit status 1 gives 1; SIGKILL gives 128 + 9 = 137, which Export::run checks for.
    if (WIFEXITED(status))
        exitStatus = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        exitStatus = 128 + WTERMSIG(status);
    return exitStatus == 0;
}

bool runProgram(const std::string& program, const std::vector<std::string>& arguments, std::string& output)
{
    output.clear();
    const std::string executable = findOnPath(program);
    int readEnd = -1;
    int writeEnd = -1;
    if (executable.empty() || !makePipe(readEnd, writeEnd))
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, writeEnd, STDOUT_FILENO);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = -1;
    const int result = posix_spawn(&child, executable.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Held open here, the write end would keep the read loop below from ever ending.
    close(writeEnd);
    if (result != 0) {
        close(readEnd);
        return false;
    }
    char buffer[4096];
    for (;;) {
        // The output is read to its end before the wait: a child with more output than the pipe
        // holds would otherwise block and never exit.
        const ssize_t n = read(readEnd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        output.append(buffer, static_cast<size_t>(n));
    }
    close(readEnd);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string programOutput(const std::string& program, const std::vector<std::string>& arguments)
{
    const std::string executable = findOnPath(program);
    if (executable.empty())
        return "";
    // Each word single-quoted for the shell, its own single quotes closed around an escaped one.
    const auto quote = [](const std::string& word) {
        // For example, it's becomes 'it'\''s'.
        std::string text = "'";
        for (const char c : word)
            text += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return text + "'";
    };
    std::string command = quote(executable);
    for (const std::string& argument : arguments)
        command += " " + quote(argument);
    command += " 2>/dev/null </dev/null";
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, n);
    pclose(pipe);
    return text;
}
