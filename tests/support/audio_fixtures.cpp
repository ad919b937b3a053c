/*
 * Generates sound files and a small tracker module from arithmetic alone. The two libsndfile
 * writers describe the format, open the path, write interleaved samples and close the handle,
 * throwing std::runtime_error when the open fails. The module is assembled as one byte string in
 * memory, then returned or saved.
 */
#include "support/audio_fixtures.h"

#include <sndfile.h>

#include <cmath>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace audio_fixtures {

float rampValue(long frame, long frames)
{
    // Runs from -0.5 at frame 0 to just under 0.5: of 100 frames, frame 25 gives -0.25. `frames`
    // must not be 0.
    return -0.5f + static_cast<float>(frame) / static_cast<float>(frames);
}

void writeSoundFile(const std::string& path, long frames, int rate, int channels, int format)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        throw std::runtime_error("cannot write " + path + ": " + sf_strerror(nullptr));
    // Writing in blocks keeps memory bounded however long the file is: 10000 frames go out as
    // 4096, 4096 and 1808.
    constexpr long kChunk = 4096;
    std::vector<float> block(kChunk * channels);
    for (long start = 0; start < frames; start += kChunk) {
        const long count = std::min(kChunk, frames - start);
        for (long i = 0; i < count; ++i)
            for (int c = 0; c < channels; ++c)
                block[i * channels + c] = rampValue(start + i, frames);
        sf_writef_float(file, block.data(), count);
    }
    sf_close(file);
}

void writeSilence(const std::string& path, double seconds)
{
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
        throw std::runtime_error("cannot write " + path + ": " + sf_strerror(nullptr));
    // sf_write_short counts single samples, not frames, hence the doubling for stereo: 0.5 seconds
    // is 22050 frames, 44100 shorts.
    const std::vector<short> samples(static_cast<size_t>(seconds * 44100) * 2, 0);
    sf_write_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
}

namespace {

void putBigEndian16(std::string& out, size_t at, int value)
{
    out[at] = static_cast<char>((value >> 8) & 0xff);
    out[at + 1] = static_cast<char>(value & 0xff);
}

} // namespace

std::string makeModule(int orders, int rows)
{
    constexpr int kChannels = 4, kRows = 64, kSampleBytes = 32;
    // Title, 31 sample headers, order count and restart byte, order table, tag: 1084 bytes. The
    // zero fill leaves every order naming pattern 0.
    constexpr size_t kHeader = 20 + 31 * 30 + 2 + 128 + 4;
    std::string mod(kHeader + kRows * kChannels * 4 + kSampleBytes, '\0');
    mod.replace(0, 11, "brask tests");

    // Sample 1: one looped cycle of a triangle wave at full volume.
    const size_t sample = 20;
    mod.replace(sample, 8, "triangle");
    putBigEndian16(mod, sample + 22, kSampleBytes / 2); // length in words
    mod[sample + 25] = 64;                              // volume
    putBigEndian16(mod, sample + 26, 0);                // loop start
    putBigEndian16(mod, sample + 28, kSampleBytes / 2); // loop length
    for (int i = 1; i < 31; ++i)
        putBigEndian16(mod, 20 + i * 30 + 28, 1); // unused samples: no loop

    const size_t song = 20 + 31 * 30;
    // The order table has 128 entries, so `orders` must not exceed that.
    mod[song] = static_cast<char>(orders);
    mod[song + 1] = 127;
    mod.replace(song + 130, 4, "M.K.");

    // Pattern 0: a note every row, cycling through a scale; a break on the last row.
    const int periods[] = {428, 381, 339, 320, 285, 254, 226, 214};
    const size_t pattern = kHeader;
    for (int row = 0; row < rows && row < kRows; ++row) {
        const size_t cell = pattern + static_cast<size_t>(row) * kChannels * 4;
        const int period = periods[row % 8];
        // A period spans two bytes: 428 is 0x1AC, stored as 0x01 and 0xAC.
        mod[cell] = static_cast<char>((period >> 8) & 0x0f); // sample 1 (high nibble 0)
        mod[cell + 1] = static_cast<char>(period & 0xff);
        mod[cell + 2] = 0x10; // sample 1, no effect
        // The break sits in channel 4, clear of the note's cell. With 64 rows the pattern ends by
        // itself and needs none.
        if (row == rows - 1 && rows < kRows)
            mod[cell + 4 * 3 + 2] = 0x0d; // channel 4: pattern break
    }

    const size_t data = pattern + kRows * kChannels * 4;
    for (int i = 0; i < kSampleBytes; ++i) {
        // The phase climbs to 16 at mid-cycle and falls again, so the signed bytes run from -60 up
        // to 60 and back.
        const int phase = i < kSampleBytes / 2 ? i : kSampleBytes - i;
        mod[data + i] = static_cast<char>(phase * 240 / kSampleBytes - 60);
    }
    return mod;
}

void writeModule(const std::string& path, int orders, int rows)
{
    std::ofstream out(path, std::ios::binary);
    out << makeModule(orders, rows);
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

} // namespace audio_fixtures
