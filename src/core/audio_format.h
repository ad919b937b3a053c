// The one audio format the engine mixes and plays: 44100 Hz, interleaved stereo,
// 32-bit float samples. Decoders convert to it; the device plays it.
#pragma once

#include <cstdint>

inline constexpr int kOutputSampleRate = 44100;
inline constexpr int kOutputChannels = 2;
// Bytes of one stereo float frame; channel positions count in these.
inline constexpr uint32_t kOutputFrameBytes = kOutputChannels * sizeof(float);
