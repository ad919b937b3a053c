/*
 * Brings the audio device up and down through BASS: initializeSystem starts the clock before
 * audioInit opens the device, and cleanupSystem frees it.
 */
#include "audio/audio_system.h"

#include <cstdint>

#include "audio/audio_layer.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/startup_times.h"

namespace {

constexpr uint32_t kExpectedVersion = 0x204;

} // namespace

void initializeSystem()
{
    const StartupPhase phase("audio device");
    startClock();
    audioInit();
}

void audioInit()
{
    if (!BASS_Init(-1, AUDIO_OUTPUT_RATE, BASS_DEVICE_LATENCY, nullptr, nullptr))
        globalLog->error("Couldn't initialize BASS. Error: %i", BASS_ErrorGetCode());
    const uint32_t version = BASS_GetVersion();
    // Only the high word, major and minor version, is compared: 0x02041100 >> 16 gives 0x204, so
    // any revision in the low word passes.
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
