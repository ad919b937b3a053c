// The position a channel shows between device callbacks. The device takes the
// mix a buffer at a time; read only at callbacks the position would move in
// steps of a buffer. Instead it glides from callback to callback along the
// monotonic clock, bounded at every moment twice: it never passes what has been
// decoded, and never runs ahead of the real time since the channel last started
// or moved. (A device that wakes up late fills the missed buffers at once,
// stamped with their past times; the glide alone would then run ahead.)
#pragma once

#include <cstdint>

class SmoothPosition {
public:
    // A jump: the channel starts, resumes, stops or is moved, and stands at
    // decoded frame `frame` at time `now`. Until the next callback the position
    // is the decoded one.
    void jump(uint64_t frame, int64_t now);
    // A device callback stamped `now` decoded `got` of the `frames` frames it
    // asked for, starting at frame `start`.
    void decoded(uint64_t start, int got, int frames, int64_t now);
    // The position at `now` when `decoded` frames have been decoded.
    double at(int64_t now, uint64_t decoded) const;

private:
    // A stretch of the glide: from `frame` at `time` on, `slope` frames per
    // nanosecond.
    struct Segment {
        double frame = 0.0;
        int64_t time = 0;
        double slope = 0.0;

        double at(int64_t now) const { return frame + static_cast<double>(now - time) * slope; }
    };

    // The segment laid at the last callback, and the one before it, which still
    // holds until the last callback's time (a device may ask for a buffer ahead
    // of its time). Unset after every jump until the next callback.
    bool anchored = false;
    bool hasPrevious = false;
    Segment previous, current;
    // Where and when the last jump happened: real time bounds the glide.
    uint64_t jumpFrame = 0;
    int64_t jumpTime = 0;
};
