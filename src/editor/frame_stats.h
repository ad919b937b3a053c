// Frame timing for the HUD: the time between frames and the CPU time the
// engine's thread spent on each, over the last frames.
#pragma once

#include <array>
#include <cstddef>

// `milliseconds` rounded up to 1, 2 or 5 times a power of ten, at least 5.
float roundedGraphCeiling(float milliseconds);

class FrameStats {
public:
    static constexpr size_t kFrames = 120;

    // Marks the end of a frame at `wallSeconds`, having used `cpuSeconds` of the
    // thread's CPU time in total so far (both from any fixed origin).
    void frameEnded(double wallSeconds, double cpuSeconds);
    // Reads both clocks (monotonic, thread CPU time) and calls the above.
    void frameEnded();

    size_t count() const { return frames; }
    // Milliseconds per frame, oldest first, for a graph; `count()` of them are valid.
    const float* frameMilliseconds();
    // Frames per second over the recorded frames; 0 before two frames.
    double framesPerSecond() const;
    // Mean CPU milliseconds per frame over the recorded frames.
    double cpuMilliseconds() const;
    // The top of the frame-time graph: the slowest recorded frame rounded up to
    // 1, 2 or 5 times a power of ten, at least 5 ms, so the graph scales to its data.
    float graphCeilingMilliseconds() const;

private:
    std::array<float, kFrames> wall{}; // ring buffers, next at `head`
    std::array<float, kFrames> cpu{};
    std::array<float, kFrames> ordered{};
    size_t head = 0;
    size_t frames = 0;
    double lastWall = -1.0;
    double lastCpu = 0.0;
};
