// The smooth position against a simulated device whose callbacks come on time
// or late, the way a busy machine delays the device thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "audio/smooth_position.h"

namespace {

constexpr int kFrames = 256;
constexpr double kNsPerFrame = 1e9 / 44100;
constexpr int64_t kBuffer = static_cast<int64_t>(kFrames * kNsPerFrame);
constexpr int64_t kMs = 1000000;

struct Case {
    const char* name;
    uint64_t from;    // frame the channel starts at
    int64_t playAt;   // real time of play, after the device's start
    int64_t firstDue; // due time of the first buffer filled after play
    int64_t wakesAt;  // real time at which the device thread wakes up for it
};

struct Result {
    double ahead = 0.0;  // most frames the position was ahead of real time since play
    double beyond = 0.0; // most frames it was beyond the decoded position
    double back = 0.0;   // largest step backwards
    double behind = 0.0; // frames behind real time at the end
};

// The channel starts at c.playAt. Like the silent device, buffer k is due at
// k * kBuffer and asked for one buffer ahead. A thread that should have woken
// before play but wakes only at c.wakesAt fills every missed buffer at once,
// each stamped with its own (past) due time. The main thread reads the position
// every 100 microseconds for 300 ms.
Result play(const Case& c)
{
    SmoothPosition smooth;
    uint64_t decoded = c.from;
    smooth.jump(decoded, c.playAt);
    int64_t due = c.firstDue;
    Result result;
    double last = static_cast<double>(c.from);
    for (int64_t now = c.playAt; now <= c.playAt + 300 * kMs; now += kMs / 10) {
        while (std::max(due - kBuffer, c.wakesAt) <= now) {
            smooth.decoded(decoded, kFrames, kFrames, due);
            decoded += kFrames;
            due += kBuffer;
        }
        const double position = smooth.at(now, decoded);
        const double real = static_cast<double>(c.from) + static_cast<double>(now - c.playAt) / kNsPerFrame;
        result.ahead = std::max(result.ahead, position - real);
        result.beyond = std::max(result.beyond, position - static_cast<double>(decoded));
        result.back = std::max(result.back, last - position);
        result.behind = real - position;
        last = position;
    }
    return result;
}

} // namespace

TEST(SmoothPosition, NeverRunsAheadOfRealTimeWhenTheDeviceIsLate)
{
    const Case cases[] = {
        // The buffer due at 11 was asked for at 10, before play.
        {"on time", 0, 10 * kBuffer + kBuffer / 2, 12 * kBuffer, 0},
        {"on time, resumed", 100000, 10 * kBuffer + 1, 12 * kBuffer, 0},
        // The thread should have woken at 9 and 8 for the buffers due at 10 and 9.
        {"late 30 ms", 0, 10 * kBuffer + kBuffer / 2, 10 * kBuffer, 10 * kBuffer + 30 * kMs},
        {"late 30 ms, resumed", 100000, 10 * kBuffer + kBuffer - 1, 10 * kBuffer, 10 * kBuffer + 30 * kMs},
        {"late 200 ms", 0, 10 * kBuffer + kBuffer / 3, 9 * kBuffer, 10 * kBuffer + 200 * kMs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = play(c);
        EXPECT_LE(result.ahead, 1e-6);
        EXPECT_LE(result.beyond, 0.0);
        EXPECT_LE(result.back, 0.0);
        // It keeps pace: at the end behind by no more than the buffer asked for
        // ahead, the one in flight and where in a buffer play fell.
        EXPECT_LT(result.behind, 3.0 * kFrames);
    }
}

TEST(SmoothPosition, IsTheDecodedPositionUntilTheFirstCallbackAfterAJump)
{
    SmoothPosition smooth;
    smooth.jump(0, 0);
    smooth.decoded(0, kFrames, kFrames, 0);
    EXPECT_NEAR(smooth.at(kBuffer / 2, kFrames), kFrames / 2.0, 1.0);
    smooth.jump(5000, kBuffer);
    EXPECT_EQ(smooth.at(kBuffer + 10 * kMs, 5000), 5000.0);
    // The channel ran out after 100 frames: the glide stops there.
    smooth.decoded(5000, 100, kFrames, kBuffer + 10 * kMs);
    EXPECT_EQ(smooth.at(kBuffer + 100 * kMs, 5100), 5100.0);
}
