/*
 * Formats the export's progress reports and limits how often they are written. The constructor
 * starts the clock and notes whether the stream is a terminal; update() measures against the last
 * report it wrote, and end() closes the line a terminal shows.
 */
#include "export/progress.h"

#include <cmath>

#include "core/clock.h"
#include "core/console.h"

namespace {
// How often a report is written: often on a terminal, rarely into a log file.
constexpr int64_t kTerminalIntervalNs = 100'000'000;
constexpr int64_t kLogIntervalNs = 5'000'000'000;
} // namespace

Progress::Progress(int total, FILE* stream)
    : total(total)
    , stream(stream)
    , terminal(console::isTerminal(stream))
    , startNs(monotonicNanoseconds())
    , lastNs(startNs)
{
}

double Progress::elapsed() const
{
    return static_cast<double>(monotonicNanoseconds() - startNs) / 1e9;
}

std::string Progress::line(int done, int total, double seconds)
{
    char text[128];
    const double rate = seconds > 0.0 ? done / seconds : 0.0;
    if (rate <= 0.0) {
        std::snprintf(text, sizeof text, "frame %d/%d", done, total);
        return text;
    }
    // The average rate since the start gives the estimate: 288 frames left at 3.4 fps are 84.7 s,
    // rounded to 85 and shown as 1:25.
    const auto left = static_cast<long>(std::lround((total - done) / rate));
    std::snprintf(text, sizeof text, "frame %d/%d  %.1f fps  %ld:%02ld left", done, total, rate, left / 60,
                  left % 60);
    return text;
}

void Progress::update(int done)
{
    const int64_t now = monotonicNanoseconds();
    const bool last = done >= total;
    // The last frame skips the wait, so a terminal ends on the full count.
    if (now - lastNs < (terminal ? kTerminalIntervalNs : kLogIntervalNs) && !last)
        return;
    lastNs = now;
    const std::string text = line(done, total, static_cast<double>(now - startNs) / 1e9);
    if (terminal) {
        // The erase sequence clears what a longer earlier text left behind.
        std::fprintf(stream, "\r%s\033[K", text.c_str());
        shown = true;
    } else if (!last) {
        std::fprintf(stream, "%s\n", text.c_str());
    }
    std::fflush(stream);
}

void Progress::end()
{
    if (shown)
        std::fputc('\n', stream);
    shown = false;
    std::fflush(stream);
}
