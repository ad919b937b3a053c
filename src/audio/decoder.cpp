#include "audio/decoder.h"

#include "core/audio_format.h"

#include <SDL.h>
#include <libopenmpt/libopenmpt.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

namespace {

constexpr int kRate = kOutputSampleRate;
constexpr int kStereo = kOutputChannels;

thread_local std::string failure;

// Notes why an open fails; answers null for the caller to return.
std::nullptr_t failed(std::string reason)
{
    failure = std::move(reason);
    return nullptr;
}

} // namespace

int Decoder::read(float* out, int frames)
{
    const int wanted = static_cast<int>(std::min<uint64_t>(frames, total - current));
    int got = 0;
    while (got < wanted) {
        const int n = decode(out + got * kStereo, wanted - got);
        if (n <= 0)
            break;
        got += n;
    }
    std::fill(out + got * kStereo, out + wanted * kStereo, 0.0f);
    current += wanted;
    return wanted;
}

bool Decoder::seek(uint64_t frame)
{
    if (frame > total || !moveTo(frame))
        return false;
    current = frame;
    return true;
}

namespace {

// --- sample streams through libsndfile --------------------------------------

// The decoder's own copy of the file: a caller's buffer may go away while the
// device thread still reads from it.
struct MemoryFile {
    std::vector<unsigned char> bytes;
    sf_count_t at = 0;

    sf_count_t size() const { return static_cast<sf_count_t>(bytes.size()); }
};

sf_count_t memoryLength(void* user)
{
    return static_cast<MemoryFile*>(user)->size();
}

sf_count_t memorySeek(sf_count_t offset, int whence, void* user)
{
    auto* file = static_cast<MemoryFile*>(user);
    sf_count_t base = whence == SEEK_CUR ? file->at : whence == SEEK_END ? file->size() : 0;
    const sf_count_t target = base + offset;
    if (target < 0 || target > file->size())
        return -1;
    file->at = target;
    return target;
}

sf_count_t memoryRead(void* out, sf_count_t count, void* user)
{
    auto* file = static_cast<MemoryFile*>(user);
    const sf_count_t n = std::clamp<sf_count_t>(count, 0, file->size() - file->at);
    std::memcpy(out, file->bytes.data() + file->at, static_cast<size_t>(n));
    file->at += n;
    return n;
}

sf_count_t memoryWrite(const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t memoryTell(void* user)
{
    return static_cast<MemoryFile*>(user)->at;
}

// libsndfile's seeking in Ogg Vorbis and MPEG audio may land elsewhere than it
// reports; those sources are moved by decoding forward from the start instead.
bool seeksExactly(int format)
{
    const int major = format & SF_FORMAT_TYPEMASK;
    const int subtype = format & SF_FORMAT_SUBMASK;
    return major != SF_FORMAT_MPEG && !(major == SF_FORMAT_OGG && subtype == SF_FORMAT_VORBIS);
}

class StreamDecoder : public Decoder {
public:
    static std::unique_ptr<Decoder> open(const void* data, uint64_t size, bool prescan)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        auto memory = std::make_unique<MemoryFile>(MemoryFile{{bytes, bytes + size}});
        SF_INFO info{};
        SNDFILE* file = openMemory(*memory, info);
        if (!file)
            return nullptr; // openMemory said why
        sf_count_t frames = info.frames;
        // MPEG headers may only estimate the length; count it when asked to.
        if (prescan && (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG) {
            frames = countFrames(file, info.channels);
            sf_close(file);
            file = openMemory(*memory, info);
            if (!file)
                return nullptr; // openMemory said why
        }
        if (frames < 0 || frames == SF_COUNT_MAX) {
            sf_close(file);
            return failed("libsndfile: the stream's length cannot be found (damaged data)");
        }
        SDL_AudioStream* resampler = nullptr;
        if (info.samplerate != kRate) {
            resampler = newResampler(info.samplerate);
            if (!resampler) {
                sf_close(file);
                return failed(std::string("SDL cannot resample the stream: ") + SDL_GetError());
            }
        }
        const auto rate = static_cast<uint64_t>(info.samplerate);
        const uint64_t length = (static_cast<uint64_t>(frames) * kRate + rate / 2) / rate;
        return std::unique_ptr<Decoder>(new StreamDecoder(length, std::move(memory), file, info, resampler));
    }

    ~StreamDecoder() override
    {
        if (resampler)
            SDL_FreeAudioStream(resampler);
        if (file)
            sf_close(file);
    }

protected:
    int decode(float* out, int frames) override
    {
        if (!resampler)
            return readStereo(out, frames);
        int produced = 0;
        while (produced < frames) {
            const int available = SDL_AudioStreamAvailable(resampler) / kFrameBytes;
            if (available > 0) {
                const int take = std::min(available, frames - produced);
                const int bytes = SDL_AudioStreamGet(resampler, out + produced * kStereo, take * kFrameBytes);
                if (bytes <= 0)
                    break;
                produced += bytes / kFrameBytes;
                continue;
            }
            // The resampler holds back the last frames until more input follows
            // (flushing it drops them), so the source's end is followed by silence.
            if (tailChunks >= kTailChunks)
                break;
            int got = readStereo(chunk.data(), chunkFrames);
            if (got < chunkFrames) {
                std::fill(chunk.begin() + got * kStereo, chunk.end(), 0.0f);
                got = chunkFrames;
                ++tailChunks;
            }
            if (SDL_AudioStreamPut(resampler, chunk.data(), got * kFrameBytes) != 0)
                break;
        }
        return produced;
    }

    // At the output rate the source frame is the output frame. Through the
    // resampler, decoding restarts a little earlier, at a source frame that
    // falls exactly on an output frame (a multiple of sourceRate / gcd), so the
    // filter has settled and the output lines up to the frame; the frames
    // before the target are decoded and dropped.
    bool moveTo(uint64_t frame) override
    {
        if (!resampler)
            return seekSource(static_cast<sf_count_t>(frame));
        const auto rate = static_cast<uint64_t>(info.samplerate);
        const uint64_t sourceBlock = rate / std::gcd(rate, uint64_t{kRate});
        const uint64_t outputBlock = kRate / std::gcd(rate, uint64_t{kRate});
        const uint64_t source = frame * rate / kRate;
        // SDL's resampler treats the first piece it gets a little differently
        // (a fraction of a frame), so a whole piece more is decoded first: the
        // target then sounds as it does in plain playback.
        const uint64_t preroll = kPrerollFrames + static_cast<uint64_t>(chunkFrames);
        const uint64_t blocks = source > preroll ? (source - preroll) / sourceBlock : 0;
        if (!seekSource(static_cast<sf_count_t>(blocks * sourceBlock)))
            return false;
        // A new resampler: a cleared one keeps part of its old phase.
        SDL_AudioStream* fresh = newResampler(info.samplerate);
        if (!fresh)
            return false;
        SDL_FreeAudioStream(resampler);
        resampler = fresh;
        tailChunks = 0;
        std::vector<float> dropped(kChunkFrames * kStereo);
        for (uint64_t skip = frame - blocks * outputBlock; skip > 0;) {
            const int n = decode(dropped.data(), static_cast<int>(std::min<uint64_t>(skip, kChunkFrames)));
            if (n <= 0)
                break;
            skip -= static_cast<uint64_t>(n);
        }
        return true;
    }

private:
    static constexpr int kFrameBytes = kStereo * sizeof(float);
    static constexpr int kChunkFrames = 1024;
    static constexpr int kTailChunks = 4;          // silence after the end, in chunks
    static constexpr uint64_t kPrerollFrames = 64; // source frames the resampler settles in
    static constexpr int kMaxSourceRate = 768000;

    StreamDecoder(uint64_t length, std::unique_ptr<MemoryFile> memory, SNDFILE* file, const SF_INFO& info,
                  SDL_AudioStream* resampler)
        : Decoder(length)
        , memory(std::move(memory))
        , file(file)
        , info(info)
        , resampler(resampler)
    {
        // SDL's resampler rounds every piece it is given to whole output frames,
        // so pieces that do not map to a whole number of output frames make the
        // output drift. Pieces of whole blocks (sourceRate / gcd source frames
        // give exactly 44100 / gcd output frames) keep it in step.
        const auto rate = static_cast<uint64_t>(info.samplerate);
        const auto block = static_cast<int>(rate / std::gcd(rate, uint64_t{kRate}));
        chunkFrames = std::max(1, kChunkFrames / block) * block;
        chunk.resize(static_cast<size_t>(chunkFrames) * kStereo);
    }

    static SDL_AudioStream* newResampler(int rate)
    {
        return SDL_NewAudioStream(AUDIO_F32SYS, kStereo, rate, AUDIO_F32SYS, kStereo, kRate);
    }

    static SNDFILE* openMemory(MemoryFile& memory, SF_INFO& info)
    {
        static SF_VIRTUAL_IO io{memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
        memory.at = 0;
        info = SF_INFO{};
        SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &memory);
        if (!file)
            return failed(std::string("libsndfile: ") + sf_strerror(nullptr));
        // Rates past the highest any recording uses are damaged headers; SDL's
        // resampler would overflow sizing its buffers for them.
        if (info.samplerate <= 0 || info.samplerate > kMaxSourceRate || info.channels <= 0) {
            sf_close(file);
            return failed("libsndfile: a sample rate of " + std::to_string(info.samplerate) + " Hz with " +
                          std::to_string(info.channels) + " channels is no sound the engine plays");
        }
        return file;
    }

    static sf_count_t countFrames(SNDFILE* file, int channels)
    {
        std::vector<float> scratch(static_cast<size_t>(kChunkFrames) * channels);
        sf_count_t total = 0, got;
        while ((got = sf_readf_float(file, scratch.data(), kChunkFrames)) > 0)
            total += got;
        return sf_error(file) == SF_ERR_NO_ERROR ? total : -1;
    }

    // Moves the source to `target`: by libsndfile where it seeks exactly, else
    // by reopening (when going back) and decoding forward.
    bool seekSource(sf_count_t target)
    {
        if (!file)
            return false;
        if (seeksExactly(info.format)) {
            if (sf_seek(file, target, SEEK_SET) < 0)
                return false;
            sourcePosition = target;
            return true;
        }
        if (target < sourcePosition) {
            sf_close(file);
            SF_INFO reopened{};
            file = openMemory(*memory, reopened);
            sourcePosition = 0;
            if (!file)
                return false;
        }
        std::vector<float> scratch(static_cast<size_t>(kChunkFrames) * info.channels);
        while (sourcePosition < target) {
            const sf_count_t n = sf_readf_float(file, scratch.data(),
                                                std::min<sf_count_t>(kChunkFrames, target - sourcePosition));
            if (n <= 0)
                break;
            sourcePosition += n;
        }
        return true;
    }

    // Reads source frames as stereo: mono is doubled, beyond two channels the
    // first two (front left and right) are kept.
    int readStereo(float* out, int frames)
    {
        if (!file)
            return 0;
        int got;
        if (info.channels == kStereo) {
            got = static_cast<int>(std::max<sf_count_t>(sf_readf_float(file, out, frames), 0));
        } else {
            source.resize(static_cast<size_t>(frames) * info.channels);
            got = static_cast<int>(std::max<sf_count_t>(sf_readf_float(file, source.data(), frames), 0));
            for (int i = 0; i < got; ++i) {
                const float* in = &source[static_cast<size_t>(i) * info.channels];
                out[i * kStereo] = in[0];
                out[i * kStereo + 1] = info.channels == 1 ? in[0] : in[1];
            }
        }
        sourcePosition += got;
        return got;
    }

    std::unique_ptr<MemoryFile> memory;
    SNDFILE* file; // null only if reopening failed
    SF_INFO info;
    SDL_AudioStream* resampler; // null when the source is at the output rate
    sf_count_t sourcePosition = 0;
    int tailChunks = 0;
    int chunkFrames = kChunkFrames;
    std::vector<float> chunk;  // stereo source frames on their way to the resampler
    std::vector<float> source; // interleaved source frames before the stereo mix
};

// --- tracker modules through libopenmpt ---------------------------------------

class ModuleDecoder : public Decoder {
public:
    static std::unique_ptr<Decoder> open(const void* data, uint64_t size)
    {
        int error = OPENMPT_ERROR_OK;
        const char* message = nullptr;
        openmpt_module* module = openmpt_module_create_from_memory2(
            data, static_cast<size_t>(size), openmpt_log_func_silent, nullptr, openmpt_error_func_ignore,
            nullptr, &error, &message, nullptr);
        if (!module) {
            std::string reason = "libopenmpt: ";
            reason += message && *message ? message : "not a module it can read";
            openmpt_free_string(message);
            return failed(reason);
        }
        openmpt_free_string(message);
        const double seconds = openmpt_module_get_duration_seconds(module);
        if (!(seconds > 0.0)) {
            openmpt_module_destroy(module);
            return failed("libopenmpt: the module plays for no time");
        }
        const auto length = static_cast<uint64_t>(std::llround(seconds * kRate));
        return std::unique_ptr<Decoder>(new ModuleDecoder(length, module));
    }

    ~ModuleDecoder() override { openmpt_module_destroy(module); }

protected:
    int decode(float* out, int frames) override
    {
        return static_cast<int>(
            openmpt_module_read_interleaved_float_stereo(module, kRate, static_cast<size_t>(frames), out));
    }

    // libopenmpt moves to the start of a row at or after the time asked for,
    // with the channels as a jump leaves them. Step back to a row start a little
    // before the target, then render up to the exact frame: the notes sounding
    // at the target are then those of plain playback.
    bool moveTo(uint64_t frame) override
    {
        const double target = static_cast<double>(frame) / kRate;
        const double settled = target - kSettleSeconds;
        double probe = target;
        double reached = openmpt_module_set_position_seconds(module, probe);
        for (int attempt = 0; reached > settled && probe > 0.0 && attempt < 32; ++attempt) {
            probe = std::max(probe - 2.0 * (reached - settled) - 0.001, 0.0);
            reached = openmpt_module_set_position_seconds(module, probe);
        }
        const long long start = std::llround(reached * kRate);
        if (start > static_cast<long long>(frame))
            return false;
        std::vector<float> scratch(kSkipFrames * kStereo);
        for (uint64_t skip = frame - static_cast<uint64_t>(start); skip > 0;) {
            const int n = decode(scratch.data(), static_cast<int>(std::min<uint64_t>(skip, kSkipFrames)));
            if (n <= 0)
                break;
            skip -= static_cast<uint64_t>(n);
        }
        return true;
    }

private:
    static constexpr int kSkipFrames = 4096;
    static constexpr double kSettleSeconds = 0.01;

    ModuleDecoder(uint64_t length, openmpt_module* module)
        : Decoder(length)
        , module(module)
    {
    }

    openmpt_module* module;
};

} // namespace

std::unique_ptr<Decoder> openStreamDecoder(const void* data, uint64_t size, bool prescan)
{
    failure.clear();
    if (!data || size == 0)
        return failed("the file is empty");
    return StreamDecoder::open(data, size, prescan);
}

std::unique_ptr<Decoder> openModuleDecoder(const void* data, uint64_t size)
{
    failure.clear();
    if (!data || size == 0)
        return failed("the file is empty");
    return ModuleDecoder::open(data, size);
}

const std::string& lastDecoderFailure()
{
    return failure;
}
