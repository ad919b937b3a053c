// Ctrl+C (or a polite kill: SIGTERM on Linux, closing the console on Windows)
// during an export. While the export is only set up (the script still loads
// the demo), it ends the process at once with status 130: nothing is written
// yet. Once the export is armed (rendering), it asks the export to stop after
// the frame being drawn; the encoder, in a process group of its own, never
// sees it. On Linux a dead encoder also shows as a failed write instead of
// killing the engine (SIGPIPE is ignored), and so does a file size limit
// (SIGXFSZ is ignored, by the encoder too). All of it lasts as long as the
// scope. The system's part is interruption_<system>.cpp.
#pragma once

#include <memory>
#include <string>

class InterruptScope {
public:
    InterruptScope();
    ~InterruptScope();
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;

    // The file an interruption before arm() removes before it ends the process
    // (the export's lock); empty: none.
    void removeOnEnd(const std::string& path);
    // From now on an interruption is recorded, not the end of the process.
    void arm();
    // True once an interruption was recorded since the scope was armed.
    bool interrupted() const;
    // True once `seconds` passed since the first recorded interruption, or a
    // second one came: time to stop waiting for the encoder. Any thread may ask.
    static bool pastGrace(int seconds);

private:
    struct Previous; // the handlers the scope replaced
    std::unique_ptr<Previous> previous;
};
