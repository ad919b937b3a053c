#include "audio/smooth_position.h"

#include <algorithm>

#include "core/audio_format.h"

namespace {

constexpr double kNanosecondsPerFrame = 1e9 / kOutputSampleRate;

} // namespace

void SmoothPosition::jump(uint64_t frame, int64_t now)
{
    anchored = false;
    hasPrevious = false;
    jumpFrame = frame;
    jumpTime = now;
}

void SmoothPosition::decoded(uint64_t start, int got, int frames, int64_t now)
{
    const auto first = static_cast<double>(start);
    // Continue from where the glide stands now; start from the decoded position
    // after a jump or a long gap.
    double from = at(now, start);
    if (!anchored || first - from > 2.0 * frames)
        from = first;
    if (got <= 0)
        return;
    // Reach the decoded end when the next callback is due.
    hasPrevious = anchored;
    previous = current;
    current = Segment{from, now, (first + got - from) / (got * kNanosecondsPerFrame)};
    anchored = true;
}

double SmoothPosition::at(int64_t now, uint64_t decoded) const
{
    const auto end = static_cast<double>(decoded);
    if (!anchored)
        return end;
    double glide;
    if (now < current.time)
        glide = hasPrevious ? std::clamp(previous.at(now), previous.frame, current.frame) : current.frame;
    else
        glide = std::clamp(current.at(now), current.frame, end);
    const double elapsed = static_cast<double>(std::max<int64_t>(now - jumpTime, 0)) / kNanosecondsPerFrame;
    return std::min(glide, static_cast<double>(jumpFrame) + elapsed);
}
