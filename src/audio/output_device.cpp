#include "audio/output_device.h"

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/alsa_messages.h"
#include "core/clock.h"
#include "core/log.h"

namespace {

unsigned millisecondsOf(int frames)
{
    return static_cast<unsigned>(std::lround(frames * 1000.0 / OutputDevice::kRate));
}

// The SDL device. SDL's backends keep one buffer queued in the driver while the
// callback fills the next, so a buffer is heard one buffer after it is requested.
// SDL2 tells nothing about the driver's own delay beyond that.
class SdlDevice : public OutputDevice {
public:
    static constexpr int kRequestedFrames = 512;

    SdlDevice(Fill fill, int frames)
        : fill(std::move(fill))
        , frames(frames)
    {
    }

    ~SdlDevice() override
    {
        // A window that ended SDL altogether has closed the device already.
        if (id != 0 && SDL_WasInit(SDL_INIT_AUDIO)) {
            SDL_CloseAudioDevice(id);
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }

    int bufferFrames() const override { return frames; }
    unsigned latencyMs() const override { return millisecondsOf(frames); }
    bool silent() const override { return false; }

    // Opens the default device; null (with the reason in `why`) when there is none.
    static std::unique_ptr<SdlDevice> open(Fill fill, std::string& why)
    {
        // Mutes ALSA from before SDL probes the devices.
        auto device = std::unique_ptr<SdlDevice>(new SdlDevice(std::move(fill), kRequestedFrames));
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            why = SDL_GetError();
            return nullptr; // id 0: the destructor closes nothing
        }
        SDL_AudioSpec wanted{};
        wanted.freq = kRate;
        wanted.format = AUDIO_F32SYS;
        wanted.channels = kChannels;
        wanted.samples = kRequestedFrames;
        wanted.callback = &SdlDevice::callback;
        wanted.userdata = device.get();
        SDL_AudioSpec obtained{};
        // No changes allowed: SDL converts to whatever the hardware wants.
        device->id = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        if (device->id == 0) {
            why = SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return nullptr; // id 0: the destructor closes nothing
        }
        device->frames = obtained.samples;
        SDL_PauseAudioDevice(device->id, 0);
        return device;
    }

private:
    static void callback(void* self, Uint8* stream, int bytes)
    {
        auto* device = static_cast<SdlDevice*>(self);
        const int64_t now = monotonicNanoseconds();
        device->fill(reinterpret_cast<float*>(stream), bytes / static_cast<int>(kChannels * sizeof(float)),
                     now);
    }

    AlsaMessagesMuted muted; // first: outlasts everything SDL does with the device
    Fill fill;
    SDL_AudioDeviceID id = 0;
    int frames;
};

// A device that plays nothing but asks for buffers exactly as often as a real
// one would, so songs advance in real time. It emulates the same one-buffer
// queue as the SDL device, so positions and latency behave alike.
class SilentDevice : public OutputDevice {
public:
    static constexpr int kFrames = 256;
    // Each buffer is asked for one buffer ahead of its time (and stamped with
    // its time), so a thread that wakes up late on a busy machine does not
    // stall the smooth position.
    static constexpr int64_t kLeadNs = int64_t{kFrames} * 1000000000 / kRate;

    explicit SilentDevice(Fill fill)
        : fill(std::move(fill))
        , thread([this] { run(); })
    {
    }

    ~SilentDevice() override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
    }

    int bufferFrames() const override { return kFrames; }
    unsigned latencyMs() const override { return millisecondsOf(kFrames); }
    bool silent() const override { return true; }

private:
    void run()
    {
        std::vector<float> buffer(kFrames * kChannels);
        const int64_t start = monotonicNanoseconds();
        int64_t frameCount = 0; // frames requested since `start`
        std::unique_lock<std::mutex> lock(mutex);
        while (!stopping) {
            const int64_t due = start + frameCount * 1000000000 / kRate;
            lock.unlock();
            fill(buffer.data(), kFrames, due);
            lock.lock();
            frameCount += kFrames;
            int64_t next = start + frameCount * 1000000000 / kRate;
            // A late wake-up is made good by asking for the missed buffers at
            // once, so songs keep pace with the clock on a busy machine. After a
            // long stall (a suspended machine) it resumes in step instead.
            const int64_t now = monotonicNanoseconds();
            if (now - next > 1000000000) {
                frameCount = (now - start) * kRate / 1000000000;
                next = start + frameCount * 1000000000 / kRate;
            }
            // The steady clock is CLOCK_MONOTONIC, the base of monotonicNanoseconds.
            wake.wait_until(lock,
                            std::chrono::steady_clock::time_point(std::chrono::nanoseconds(next - kLeadNs)),
                            [this] { return stopping; });
        }
    }

    Fill fill;
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::thread thread; // last: starts once everything above exists
};

} // namespace

std::unique_ptr<OutputDevice> OutputDevice::open(Fill fill, bool forceSilent)
{
    if (!forceSilent) {
        std::string why;
        if (auto device = SdlDevice::open(fill, why))
            return device;
        static bool warned = false; // one warning per process, however often audio is opened
        if (!warned) {
            warned = true;
            globalLog->warning("No audio output device (%s); music plays silently", why.c_str());
        }
    }
    return std::make_unique<SilentDevice>(std::move(fill));
}
