/*
 * Keeps the last frames' wall and CPU times in two ring buffers that share one write position, and
 * derives the HUD's figures from them. A frame's time is the difference between two calls, so the
 * first call records no frame. The CPU clock is the calling thread's, so one thread must mark all
 * the frames.
 */
#include "editor/frame_stats.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

double clockSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

} // namespace

void FrameStats::frameEnded(double wallSeconds, double cpuSeconds)
{
    // `lastWall` starts negative to mean that no frame has ended yet.
    if (lastWall >= 0.0) {
        wall[head] = static_cast<float>((wallSeconds - lastWall) * 1000.0);
        cpu[head] = static_cast<float>((cpuSeconds - lastCpu) * 1000.0);
        head = (head + 1) % kFrames;
        if (frames < kFrames)
            ++frames;
    }
    lastWall = wallSeconds;
    lastCpu = cpuSeconds;
}

void FrameStats::frameEnded()
{
    frameEnded(clockSeconds(CLOCK_MONOTONIC), clockSeconds(CLOCK_THREAD_CPUTIME_ID));
}

const float* FrameStats::frameMilliseconds()
{
    // Until the buffer is full `head` equals `frames` and this gives 0; once full it gives `head`,
    // the oldest entry.
    const size_t first = (head + kFrames - frames) % kFrames;
    for (size_t i = 0; i < frames; ++i)
        ordered[i] = wall[(first + i) % kFrames];
    return ordered.data();
}

double FrameStats::framesPerSecond() const
{
    const double total = std::accumulate(wall.begin(), wall.begin() + frames, 0.0);
    return total > 0.0 ? 1000.0 * double(frames) / total : 0.0;
}

double FrameStats::cpuMilliseconds() const
{
    return frames ? std::accumulate(cpu.begin(), cpu.begin() + frames, 0.0) / double(frames) : 0.0;
}

float roundedGraphCeiling(float milliseconds)
{
    // Negated so that NaN also ends here instead of looping.
    if (!(milliseconds > 5.0f))
        return 5.0f;
    // For 60 the decade is 10; 10, 20 and 50 are too small, so the next decade's 100 is returned.
    float decade = std::pow(10.0f, std::floor(std::log10(milliseconds)));
    for (;;) {
        for (const float step : {1.0f, 2.0f, 5.0f})
            if (step * decade >= milliseconds)
                return step * decade;
        decade *= 10.0f;
    }
}

float FrameStats::graphCeilingMilliseconds() const
{
    const float slowest = frames ? *std::max_element(wall.begin(), wall.begin() + frames) : 0.0f;
    return roundedGraphCeiling(slowest);
}
