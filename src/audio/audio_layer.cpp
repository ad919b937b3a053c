/*
 * Plays sample streams and tracker modules held in memory through one output device, behind a
 * BASS-style set of C functions. BASS_Init opens the device, whose thread calls AudioLayer::mix;
 * the create functions put a stopped channel in the table and return its handle, and the channel
 * functions look that handle up and act on it under the table's mutex. Decoders supply the sound
 * and the raw position, and SmoothPosition turns the block-wise decoding into the position
 * reported to callers. Results are signalled by return value, with the code and reason kept per
 * thread for BASS_ErrorGetCode and BASS_ErrorGetReason.
 */
#include "audio/audio_layer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/clock.h"
#include "audio/decoder.h"
#include "audio/output_device.h"
#include "audio/smooth_position.h"

namespace {

// Failure value for byte counts. Zero would not do, as it is a valid position.
constexpr uint64_t kFailed = ~uint64_t{0};

// Per thread, so a caller has to ask for the error on the thread that made the failing call.
thread_local int lastError = AUDIO_OK;
// Set where a decoder could not open the data: its reason.
thread_local std::string lastReason;

// Returns false so that callers can write "return fail(code)". Clearing the reason keeps an
// earlier decoder's text from being paired with a later code.
bool fail(int code)
{
    lastError = code;
    lastReason.clear();
    return false;
}

// As fail(), for functions that return a handle: 0 is no channel's handle, since numbering starts
// at 1.
uint32_t failHandle(int code)
{
    lastError = code;
    lastReason.clear();
    return 0;
}

// Fetches the decoder's reason straight after the failed open, while it still belongs to that
// attempt.
uint32_t failDecoder()
{
    lastError = AUDIO_ERROR_UNKNOWN_FORMAT;
    lastReason = lastDecoderFailure();
    return 0;
}

const char* describeError(int code)
{
    switch (code) {
    case AUDIO_OK:
        return "no error";
    case AUDIO_ERROR_NOT_INITIALISED:
        return "the audio layer is not started";
    case AUDIO_ERROR_ALREADY_INITIALISED:
        return "the audio layer is already started";
    case AUDIO_ERROR_BAD_PARAMETER:
        return "no data given";
    case AUDIO_ERROR_BAD_HANDLE:
        return "no such channel";
    case AUDIO_ERROR_UNKNOWN_FORMAT:
        return "not a format the audio layer reads";
    case AUDIO_ERROR_BAD_POSITION:
        return "beyond the channel's end";
    case AUDIO_ERROR_BAD_DEVICE:
        return "no usable output device";
    case AUDIO_ERROR_NOT_PLAYING:
        return "the channel does not play";
    case AUDIO_ERROR_NOT_AVAILABLE:
        return "not offered by this audio layer";
    default:
        return "unknown error";
    }
}

// Only Playing is mixed. Paused and Stopped both leave the decoder where it is, so a play without
// restart goes on from there; they differ in how the state was reached, not in what is heard.
enum class ChannelState { Stopped, Playing, Paused };

// Used under the layer's mutex once it is in the table, because the device thread moves the
// decoder and the smoothed position while it mixes.
struct Channel {
    std::unique_ptr<Decoder> decoder;
    // Which create function made the channel; freeChannel refuses a handle of the other kind.
    bool music = false;
    ChannelState state = ChannelState::Stopped;
    SmoothPosition smooth;

    double framePosition(int64_t now) const { return smooth.at(now, decoder->position()); }
    // Every start, halt and move goes through here.
    void jump() { smooth.jump(decoder->position(), monotonicNanoseconds()); }
};

// The open device and its channels. The mutex guards the channel table, which
// the device's thread mixes from.
struct AudioLayer {
    std::mutex mutex;
    std::map<uint32_t, std::unique_ptr<Channel>> channels;
    uint32_t nextHandle = 1; // never reused, so a freed handle stays invalid
    // Used only by mix(), one channel at a time. It is a member so that its memory is kept from
    // block to block.
    std::vector<float> scratch;
    // Declared last: closed (its thread joined) before the table goes away.
    std::unique_ptr<OutputDevice> device;

    ~AudioLayer() { device.reset(); }

    // Device callback: mixes every playing channel into `out`.
    void mix(float* out, int frames, int64_t now)
    {
        // Held through the decoding of the whole block, so work done elsewhere under this lock
        // delays the output.
        std::lock_guard<std::mutex> lock(mutex);
        // Channels are added onto the buffer, so it must start at zero; with nothing playing it
        // stays silent.
        std::fill(out, out + frames * 2, 0.0f);
        scratch.resize(static_cast<size_t>(frames) * 2);
        for (auto& [handle, channel] : channels) {
            if (channel->state != ChannelState::Playing)
                continue;
            // Taken before read() moves the decoder: smooth needs the frame at which this block
            // began.
            const uint64_t start = channel->decoder->position();
            const int got = channel->decoder->read(scratch.data(), frames);
            // Two samples a frame. If a channel ends after 300 of 512 frames, 600 samples are
            // added and the rest of the block keeps what the other channels gave.
            for (int i = 0; i < got * 2; ++i)
                out[i] += scratch[i];
            channel->smooth.decoded(start, got, frames, now);
            if (got < frames)
                channel->state = ChannelState::Stopped; // the end: glides there, then stays
        }
    }

    // The caller must hold the mutex for as long as it uses the pointer, since freeing the handle
    // destroys the channel.
    Channel* find(uint32_t handle)
    {
        auto it = channels.find(handle);
        return it == channels.end() ? nullptr : it->second.get();
    }
};

// The process's audio output (absent while closed). Only the calling thread
// creates and destroys it; the device thread reaches it through its callback.
std::unique_ptr<AudioLayer>& layer()
{
    static std::unique_ptr<AudioLayer> instance;
    return instance;
}

// Only the exact value "1" counts; unset, empty or "true" does not ask for silence.
bool silentRequested()
{
    const char* value = std::getenv("BRASK_SILENT_AUDIO");
    return value && std::strcmp(value, "1") == 0;
}

// The layer must be open. The channel is complete before the lock is taken, and starts Stopped, so
// the mixer passes over it until BASS_ChannelPlay.
uint32_t addChannel(std::unique_ptr<Decoder> decoder, bool music)
{
    AudioLayer& audio = *layer();
    auto channel = std::make_unique<Channel>();
    channel->decoder = std::move(decoder);
    channel->music = music;
    std::lock_guard<std::mutex> lock(audio.mutex);
    const uint32_t handle = audio.nextHandle++;
    audio.channels.emplace(handle, std::move(channel));
    lastError = AUDIO_OK;
    return handle;
}

bool freeChannel(uint32_t handle, bool music)
{
    if (!layer())
        return fail(AUDIO_ERROR_NOT_INITIALISED);
    std::unique_ptr<Channel> doomed; // destroyed after the lock is released
    {
        std::lock_guard<std::mutex> lock(layer()->mutex);
        auto it = layer()->channels.find(handle);
        if (it == layer()->channels.end() || it->second->music != music)
            return fail(AUDIO_ERROR_BAD_HANDLE);
        doomed = std::move(it->second);
        layer()->channels.erase(it);
    }
    lastError = AUDIO_OK;
    return true;
}

// Runs `action` on the channel under the lock; false (with the error set) when
// the layer is closed or the handle unknown.
template <class Action>
bool withChannel(uint32_t handle, Action action)
{
    // The mutex is not recursive, so an action must not call anything that locks it again.
    if (!layer())
        return fail(AUDIO_ERROR_NOT_INITIALISED);
    std::lock_guard<std::mutex> lock(layer()->mutex);
    Channel* channel = layer()->find(handle);
    if (!channel)
        return fail(AUDIO_ERROR_BAD_HANDLE);
    // Cleared before the action runs, so that an error the action sets with fail() is the one that
    // remains.
    lastError = AUDIO_OK;
    return action(*channel);
}

} // namespace

// Accepts device -1, or 0 for silent output, and no rate but AUDIO_OUTPUT_RATE: nothing here
// resamples.
bool BASS_Init(int device, uint32_t freq, uint32_t flags, void* window, const void* clsid)
{
    (void)flags;
    (void)window;
    (void)clsid;
    if (layer())
        return fail(AUDIO_ERROR_ALREADY_INITIALISED);
    if (device != -1 && device != 0)
        return fail(AUDIO_ERROR_BAD_DEVICE);
    if (freq != AUDIO_OUTPUT_RATE)
        return fail(AUDIO_ERROR_BAD_PARAMETER);
    auto audio = std::make_unique<AudioLayer>();
    // The callback keeps the plain pointer, which stays valid when ownership moves to layer()
    // below, and does not depend on layer() being set yet.
    AudioLayer* mixer = audio.get();
    audio->device =
        OutputDevice::open([mixer](float* out, int frames, int64_t now) { mixer->mix(out, frames, now); },
                           device == 0 || silentRequested());
    layer() = std::move(audio);
    lastError = AUDIO_OK;
    return true;
}

bool BASS_Free()
{
    if (!layer())
        return fail(AUDIO_ERROR_NOT_INITIALISED);
    // Closes the device first, then drops the channels. The next BASS_Init numbers handles from 1
    // again, so old ones must not be kept.
    layer().reset();
    lastError = AUDIO_OK;
    return true;
}

uint32_t BASS_GetVersion()
{
    return AUDIO_LAYER_VERSION;
}

int BASS_ErrorGetCode()
{
    return lastError;
}

// The text may be lastReason's own buffer, so copy it before another call on this thread can fail.
const char* BASS_ErrorGetReason()
{
    // Successful calls leave the reason behind but clear the code.
    return lastError == AUDIO_ERROR_UNKNOWN_FORMAT && !lastReason.empty() ? lastReason.c_str()
                                                                          : describeError(lastError);
}

bool BASS_GetInfo(BASS_INFO* info)
{
    if (!layer())
        return fail(AUDIO_ERROR_NOT_INITIALISED);
    if (!info)
        return fail(AUDIO_ERROR_BAD_PARAMETER);
    const OutputDevice& device = *layer()->device;
    info->latency = device.latencyMs();
    info->freq = AUDIO_OUTPUT_RATE;
    info->bufferFrames = static_cast<uint32_t>(device.bufferFrames());
    info->silent = device.silent();
    lastError = AUDIO_OK;
    return true;
}

uint32_t BASS_StreamCreateFile(bool mem, const void* file, uint64_t offset, uint64_t length, uint32_t flags)
{
    if (!layer())
        return failHandle(AUDIO_ERROR_NOT_INITIALISED);
    if (!mem)
        return failHandle(AUDIO_ERROR_NOT_AVAILABLE);
    if (!file || length == 0)
        return failHandle(AUDIO_ERROR_BAD_PARAMETER);
    // Decoding set-up happens outside the lock: playing channels go on meanwhile.
    auto decoder = openStreamDecoder(static_cast<const char*>(file) + offset, length,
                                     (flags & BASS_STREAM_PRESCAN) != 0);
    if (!decoder)
        return failDecoder();
    return addChannel(std::move(decoder), false);
}

uint32_t BASS_MusicLoad(bool mem, const void* file, uint64_t offset, uint32_t length, uint32_t flags,
                        uint32_t freq)
{
    (void)flags;
    (void)freq;
    if (!layer())
        return failHandle(AUDIO_ERROR_NOT_INITIALISED);
    if (!mem)
        return failHandle(AUDIO_ERROR_NOT_AVAILABLE);
    if (!file || length == 0)
        return failHandle(AUDIO_ERROR_BAD_PARAMETER);
    auto decoder = openModuleDecoder(static_cast<const char*>(file) + offset, length);
    if (!decoder)
        return failDecoder();
    return addChannel(std::move(decoder), true);
}

bool BASS_StreamFree(uint32_t handle)
{
    return freeChannel(handle, false);
}

bool BASS_MusicFree(uint32_t handle)
{
    return freeChannel(handle, true);
}

// Without restart, a channel already playing is left untouched: a jump would needlessly reset its
// smoothed position.
bool BASS_ChannelPlay(uint32_t handle, bool restart)
{
    return withChannel(handle, [restart](Channel& channel) {
        if (restart)
            channel.decoder->seek(0);
        if (restart || channel.state != ChannelState::Playing) {
            channel.state = ChannelState::Playing;
            channel.jump();
        }
        return true;
    });
}

bool BASS_ChannelPause(uint32_t handle)
{
    return withChannel(handle, [](Channel& channel) {
        if (channel.state != ChannelState::Playing)
            return fail(AUDIO_ERROR_NOT_PLAYING);
        channel.state = ChannelState::Paused;
        channel.jump();
        return true;
    });
}

// Does not rewind, and succeeds on a channel that is not playing.
bool BASS_ChannelStop(uint32_t handle)
{
    return withChannel(handle, [](Channel& channel) {
        channel.state = ChannelState::Stopped;
        channel.jump();
        return true;
    });
}

uint64_t BASS_ChannelGetPosition(uint32_t handle, uint32_t mode)
{
    uint64_t bytes = kFailed;
    // Read before waiting for the lock, so the answer is for the moment of the call.
    const int64_t now = monotonicNanoseconds();
    withChannel(handle, [&](Channel& channel) {
        if (mode != BASS_POS_BYTE)
            return fail(AUDIO_ERROR_BAD_PARAMETER);
        // Cut to a whole frame before scaling: 100.7 frames gives 100 * AUDIO_FRAME_BYTES, so the
        // result falls on a frame boundary.
        bytes = static_cast<uint64_t>(channel.framePosition(now)) * AUDIO_FRAME_BYTES;
        return true;
    });
    return bytes;
}

uint64_t BASS_ChannelGetLength(uint32_t handle, uint32_t mode)
{
    uint64_t bytes = kFailed;
    withChannel(handle, [&](Channel& channel) {
        if (mode != BASS_POS_BYTE)
            return fail(AUDIO_ERROR_BAD_PARAMETER);
        bytes = channel.decoder->length() * AUDIO_FRAME_BYTES;
        return true;
    });
    return bytes;
}

bool BASS_ChannelSetPosition(uint32_t handle, uint64_t pos, uint32_t mode)
{
    return withChannel(handle, [&](Channel& channel) {
        if (mode != BASS_POS_BYTE)
            return fail(AUDIO_ERROR_BAD_PARAMETER);
        // A position inside a frame goes back to that frame's start. The exact end is allowed by
        // the check below, anything past it is not.
        const uint64_t frame = pos / AUDIO_FRAME_BYTES;
        if (frame > channel.decoder->length() || !channel.decoder->seek(frame))
            return fail(AUDIO_ERROR_BAD_POSITION);
        channel.jump();
        return true;
    });
}

double BASS_ChannelBytes2Seconds(uint32_t handle, uint64_t pos)
{
    double seconds = -1.0;
    // The channel only has to exist: positions are counted in the output format, whatever its
    // source.
    withChannel(handle, [&](Channel&) {
        seconds = static_cast<double>(pos) / (AUDIO_FRAME_BYTES * AUDIO_OUTPUT_RATE);
        return true;
    });
    return seconds;
}

uint64_t BASS_ChannelSeconds2Bytes(uint32_t handle, double pos)
{
    uint64_t bytes = kFailed;
    withChannel(handle, [&](Channel&) {
        // Rounded, so that a product just under a whole frame, such as 99.9999, gives 100 and not
        // 99. The check below is written as a negation to refuse NaN too; -0.4 frames rounds to
        // zero and passes, -0.6 rounds to -1 and fails.
        const double frames = std::round(pos * AUDIO_OUTPUT_RATE);
        // Beyond 2^53 frames (over 6000 years) doubles stop counting single frames.
        if (!(frames >= 0.0 && frames <= 9007199254740992.0))
            return fail(AUDIO_ERROR_BAD_PARAMETER);
        bytes = static_cast<uint64_t>(frames) * AUDIO_FRAME_BYTES;
        return true;
    });
    return bytes;
}
