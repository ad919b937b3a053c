#include "core/clock.h"

#include <time.h>

namespace {

// Ticks per second of the counter, and its value at startClock.
constexpr int64_t clockFrequency = 1000000000;
int64_t clockStart = 0;

} // namespace

int64_t monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * clockFrequency + now.tv_nsec;
}

void startClock()
{
    clockStart = monotonicNanoseconds();
}

double getTime()
{
    return static_cast<double>(monotonicNanoseconds() - clockStart) / static_cast<double>(clockFrequency);
}
