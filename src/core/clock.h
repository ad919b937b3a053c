// The process clock: seconds since the engine started it, on the monotonic counter.
// Main thread sets the origin; any thread may read it.
#pragma once

#include <cstdint>

// Sets the clock's origin to now.
void startClock();
// Seconds since startClock, from the monotonic clock (nanosecond ticks).
double getTime();
// The monotonic counter behind getTime, in nanoseconds (CLOCK_MONOTONIC, the
// steady clock); the audio layer times its callbacks with it too.
int64_t monotonicNanoseconds();
