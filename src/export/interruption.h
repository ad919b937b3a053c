// Ctrl+C (or a polite kill: SIGTERM on Linux, closing the console on Windows)
// asks an export to stop after the frame being drawn; the encoder, in a process
// group of its own, never sees it. On Linux a dead encoder also shows as a
// failed write instead of killing the engine (SIGPIPE is ignored). All of it
// lasts as long as the scope. The system's part is interruption_<system>.cpp.
#pragma once

#include <memory>

class InterruptScope {
public:
    InterruptScope();
    ~InterruptScope();
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;

    // True once an interruption was asked for since the scope began.
    bool interrupted() const;

private:
    struct Previous; // the handlers the scope replaced
    std::unique_ptr<Previous> previous;
};
