// Where the audio layer's mix goes: an SDL2 audio device, or a silent device
// that consumes samples at the real-time rate when the machine has no usable
// output (or BRASK_SILENT_AUDIO=1 asks for it). Both pull the mix from one
// callback on their own thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/audio_format.h"

class OutputDevice {
public:
    // Fills `frames` interleaved stereo float frames at 44100 Hz. `timeNs` is the
    // monotonic time (monotonicNanoseconds of core/clock.h) at which the device asked for them.
    using Fill = std::function<void(float* out, int frames, int64_t timeNs)>;

    static constexpr int kRate = kOutputSampleRate;
    static constexpr int kChannels = kOutputChannels;

    virtual ~OutputDevice() = default;

    // Frames the callback fills at a time.
    virtual int bufferFrames() const = 0;
    // Delay from the moment a buffer is requested to the moment its first frame
    // is heard, in milliseconds (rounded).
    virtual unsigned latencyMs() const = 0;
    virtual bool silent() const = 0;

    // The default SDL device, or the silent one (with one warning in the log)
    // when SDL has no usable output. `forceSilent` skips SDL altogether.
    static std::unique_ptr<OutputDevice> open(Fill fill, bool forceSilent);
};
