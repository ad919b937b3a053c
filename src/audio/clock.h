// The process clock, whose origin is system start-up, and the audio device's
// start-up and shut-down. Main thread only.
#pragma once

#include <cstdint>

// Sets the clock's origin, then opens the audio device (audioInit).
void initializeSystem();
// Opens the audio device and logs its version and latency; a device that cannot
// be opened (or is open already) is a fatal error.
void audioInit();
// Closes the audio device. Songs are destroyed before.
void cleanupSystem();
// Seconds since initializeSystem, from the monotonic clock (nanosecond ticks).
double getTime();
// The engine runs in release mode: always false.
bool debugModeEnabled();

// The monotonic counter behind getTime, in nanoseconds (CLOCK_MONOTONIC, the
// steady clock); the audio layer times its callbacks with it too.
int64_t monotonicNanoseconds();
