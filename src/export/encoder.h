// The ffmpeg program as the export's encoder: pictures go to it through one
// pipe, samples through another, so rendering and encoding run side by side.
// How a child process is started and its pipes are made differs per system
// (encoder_posix.cpp, encoder_win32.cpp); the engine writes both pipes through
// C runtime file descriptors everywhere. On Linux what the program prints goes
// on to standard error and is kept too: ffmpeg can report an error (a full
// disk) and still exit with status 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Asked while a write or a wait is held up, every tenth of a second: true ends
// it (on Linux; Windows' pipes block).
using GiveUp = std::function<bool()>;

class Encoder {
public:
    // File descriptors the program reads: raw pictures, raw samples (on Windows
    // the C runtime's descriptors, handed to the child at its start).
    static constexpr int kVideoInput = 3;
    static constexpr int kAudioInput = 4;

    // Starts `program` with `arguments`; it reads pictures from kVideoInput
    // (when `video`) and samples from kAudioInput; its standard input is empty.
    // It runs in a process group of its own, so Ctrl+C at the terminal reaches
    // the engine only and the engine decides how the file ends. On failure,
    // `error` says why.
    Encoder(const std::string& program, const std::vector<std::string>& arguments, bool video,
            std::string& error);
    // Stops a program that was not finished (see abort).
    ~Encoder();
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    bool running() const { return process > 0; }
    // Kills the program and waits for it; its output is the caller's to remove.
    void abort();
    // Writes all `size` bytes; false once the program stopped reading, or when
    // `giveUp` answers true while the pipe is full.
    bool writeVideo(const void* data, size_t size, const GiveUp& giveUp = {});
    // Hands over the write end of the sample pipe to the thread that feeds it,
    // which closes it when done; -1 after the first call.
    int takeAudioDescriptor();
    // Ends the picture input: the program sees the end of the pictures.
    void closeVideo();
    // Ends both inputs and waits for the program: true when it exited with status 0.
    // `exitStatus` is its exit status; on Linux 128 + the signal that killed it.
    // When `giveUp` answers true first, the program is killed (status 128 + 9).
    bool finish(int& exitStatus, const GiveUp& giveUp = {});
    // What the program wrote on its standard error (all of it after finish);
    // empty where it is not kept (Windows).
    std::string messages();

private:
    struct ErrorReader;
    std::intptr_t process = -1; // the process id (its handle on Windows)
    int videoPipe = -1;
    int audioPipe = -1;
    std::unique_ptr<ErrorReader> errors;
};

// Writes all of `data` to `fd`, retrying after signals; false on any other
// failure, or when `fd` does not block and `giveUp` answers true while it waits.
bool writeAll(int fd, const void* data, size_t size, const GiveUp& giveUp = {});

// Runs `program` (found on PATH) with `arguments` and collects its standard
// output; true when it exited with status 0.
bool runProgram(const std::string& program, const std::vector<std::string>& arguments, std::string& output);

// The full path of `program` on PATH (on Windows also `program`.exe), or empty
// when it is not there.
std::string findOnPath(const std::string& program);

// What `program` (found on PATH) writes on its standard output when run with
// `arguments`, its errors discarded; empty when it cannot be run.
std::string programOutput(const std::string& program, const std::vector<std::string>& arguments);
