// Waiting for audio to make progress. On a busy machine the device thread may
// not run for half a second, so a test that needs playback to have advanced
// waits for it up to a generous limit rather than sleeping a fixed time. Upper
// bounds (never ahead of the clock) need no such care: they hold however late
// the device is.
#pragma once

#include <chrono>
#include <thread>

// True as soon as `condition` holds; false if it still does not after `limit`.
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
