/*
 * Keeps the process clock and opens and closes the audio device through BASS. initializeSystem
 * stores the counter in clockStart and getTime subtracts it; before that call clockStart is 0, so
 * getTime returns the raw counter in seconds.
 */
#include "audio/clock.h"

#include <time.h>

#include "audio/audio_layer.h"
#include "host/log.h"

namespace {

// Ticks per second of the counter, and its value at initializeSystem.
constexpr int64_t clockFrequency = 1000000000;
int64_t clockStart = 0;

constexpr uint32_t kExpectedVersion = 0x204;

} // namespace

int64_t monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Widened to 64 bits before scaling; 2 s and 5 ns give 2000000005.
    return static_cast<int64_t>(now.tv_sec) * clockFrequency + now.tv_nsec;
}

void initializeSystem()
{
    clockStart = monotonicNanoseconds();
    audioInit();
}

void audioInit()
{
    if (!BASS_Init(-1, AUDIO_OUTPUT_RATE, BASS_DEVICE_LATENCY, nullptr, nullptr))
        globalLog->error("Couldn't initialize BASS. Error: %i", BASS_ErrorGetCode());
    const uint32_t version = BASS_GetVersion();
    if ((version >> 16) != kExpectedVersion)
        globalLog->error("Wrong version of BASS.DLL loaded (0x%x != 0x%x)", version >> 16, kExpectedVersion);
    globalLog->info("Using BASS v. 0x%x", version);
    BASS_INFO info{};
    BASS_GetInfo(&info);
    globalLog->info("Audio latency: %u ms", info.latency);
}

void cleanupSystem()
{
    BASS_Free();
}

double getTime()
{
    // Subtracting as integers first keeps nanosecond differences exact before the conversion to
    // double: 1500000000 ticks give 1.5.
    return static_cast<double>(monotonicNanoseconds() - clockStart) / static_cast<double>(clockFrequency);
}

bool debugModeEnabled()
{
    return false;
}
