// The export's progress report on standard error: on a terminal one line that
// updates in place, otherwise a line every few seconds.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class Progress {
public:
    Progress(int total, FILE* stream);

    // `done` frames of `total` are finished.
    void update(int done);
    // Ends the updating line, if one is shown.
    void end();
    // Seconds since the progress began.
    double elapsed() const;

    // "frame 12/300  3.4 fps  1:25 left": the text of one report.
    static std::string line(int done, int total, double seconds);

private:
    int total;
    FILE* stream;
    bool terminal;
    int64_t startNs;
    int64_t lastNs;
    bool shown = false;
};
