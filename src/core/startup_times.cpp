/*
 * Times nested start-up steps on a small stack and sums each step's own time by name. A
 * StartupPhase pushes a level when constructed and pops it when destroyed, passing its full
 * duration to the level above so that no time counts twice. reportStartupTimes writes the totals
 * once and closes the record. The record is shared without a lock.
 */
#include "core/startup_times.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/log.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMaxPhases = 16;
constexpr int kMaxDepth = 8;

// One record for the process: start-up happens once, on the main thread.
struct Breakdown {
    // Taken when breakdown() first runs; the reported total counts from here.
    Clock::time_point processStart = Clock::now();
    const char* names[kMaxPhases] = {};
    double seconds[kMaxPhases] = {};
    int count = 0;
    Clock::time_point starts[kMaxDepth];
    double nested[kMaxDepth] = {};
    int depth = 0;
    bool reported = false;
};

Breakdown& breakdown()
{
    static Breakdown record;
    return record;
}

// Compares text, so phases with equal names add up. Once all 16 entries are taken, further names
// share the last one. The pointer is stored, not the text.
double& phaseTotal(Breakdown& b, const char* name)
{
    for (int i = 0; i < b.count; ++i)
        if (std::strcmp(b.names[i], name) == 0)
            return b.seconds[i];
    if (b.count == kMaxPhases)
        return b.seconds[kMaxPhases - 1];
    b.names[b.count] = name;
    return b.seconds[b.count++];
}

} // namespace

StartupPhase::StartupPhase(const char* phase)
    : name(phase)
{
    Breakdown& b = breakdown();
    // A phase nested deeper than 8 levels is not timed; its time stays with the phase around it.
    active = !b.reported && b.depth < kMaxDepth;
    if (!active)
        return;
    phaseTotal(b, name); // listed in the order the phases first start
    // Clears what an earlier phase left at this level.
    b.nested[b.depth] = 0.0;
    b.starts[b.depth++] = Clock::now();
}

StartupPhase::~StartupPhase()
{
    Breakdown& b = breakdown();
    // A phase still open at the report adds nothing, so its time falls under "Tcl and script".
    if (!active || b.reported)
        return;
    const int level = --b.depth;
    const double elapsed = std::chrono::duration<double>(Clock::now() - b.starts[level]).count();
    // An outer phase of 100 ms around an inner one of 30 ms is credited with 70, the inner with
    // 30.
    phaseTotal(b, name) += elapsed - b.nested[level];
    if (level > 0)
        b.nested[level - 1] += elapsed;
}

void reportStartupTimes()
{
    Breakdown& b = breakdown();
    if (b.reported)
        return;
    b.reported = true;
    const double total = std::chrono::duration<double>(Clock::now() - b.processStart).count();
    double phases = 0.0;
    for (int i = 0; i < b.count; ++i)
        phases += b.seconds[i];

    const char* wanted = std::getenv("BRASK_STARTUP_TIMES");
    const bool print = wanted && std::strcmp(wanted, "1") == 0;
    const auto line = [&](const char* name, double seconds) {
        if (globalLog)
            globalLog->debug("Start-up: %s %.1f ms", name, seconds * 1e3);
        if (print)
            std::fprintf(stderr, "start-up: %-14s %8.1f ms\n", name, seconds * 1e3);
    };
    line("Tcl and script", total - phases);
    for (int i = 0; i < b.count; ++i)
        line(b.names[i], b.seconds[i]);
    line("total", total);
}
