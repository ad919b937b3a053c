// The ffmpeg program as the export's encoder: pictures go to it through one
// pipe, samples through another, so rendering and encoding run side by side.
// How a child process is started and its pipes are made differs per system
// (encoder_posix.cpp, encoder_win32.cpp); the engine writes both pipes through
// C runtime file descriptors everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
    // Writes all `size` bytes; false once the program stopped reading.
    bool writeVideo(const void* data, size_t size);
    // Hands over the write end of the sample pipe to the thread that feeds it,
    // which closes it when done; -1 after the first call.
    int takeAudioDescriptor();
    // Ends the picture input: the program sees the end of the pictures.
    void closeVideo();
    // Ends both inputs and waits for the program: true when it exited with status 0.
    // `exitStatus` is its exit status; on Linux 128 + the signal that killed it.
    bool finish(int& exitStatus);

private:
    std::intptr_t process = -1; // the process id (its handle on Windows)
    int videoPipe = -1;
    int audioPipe = -1;
};

// Writes all of `data` to `fd`, retrying after signals; false on any other failure.
bool writeAll(int fd, const void* data, size_t size);

// The full path of `program` on PATH (on Windows also `program`.exe), or empty
// when it is not there.
std::string findOnPath(const std::string& program);

// What `program` (found on PATH) writes on its standard output when run with
// `arguments`, its errors discarded; empty when it cannot be run.
std::string programOutput(const std::string& program, const std::vector<std::string>& arguments);
