// Decoders of the audio layer: a music file in memory turned into the layer's
// output format (44100 Hz, stereo, 32-bit float), frame by frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class Decoder {
public:
    virtual ~Decoder() = default;

    // Length in output frames. Exact: read() yields precisely this many frames
    // (a source that runs short is padded with silence, a longer one is cut).
    uint64_t length() const { return total; }
    uint64_t position() const { return current; }

    // Writes up to `frames` interleaved stereo frames; fewer only at the end.
    int read(float* out, int frames);
    // Moves to output frame `frame` (at most the length), exact to the frame.
    bool seek(uint64_t frame);

protected:
    explicit Decoder(uint64_t total)
        : total(total)
    {
    }
    // The source's own output: up to `frames` frames, fewer when it has ended.
    virtual int decode(float* out, int frames) = 0;
    virtual bool moveTo(uint64_t frame) = 0;

private:
    uint64_t total;
    uint64_t current = 0;
};

// A sample stream (WAV, FLAC, Ogg Vorbis, Opus, MP3... whatever libsndfile
// reads) resampled to 44100 Hz; null if the data is no such file. The decoder
// keeps its own copy of the data. `prescan` counts the frames of formats whose
// headers may only estimate their length (MPEG audio).
std::unique_ptr<Decoder> openStreamDecoder(const void* data, uint64_t size, bool prescan);

// A tracker module (MOD, XM, S3M, IT... whatever libopenmpt reads), rendered at
// 44100 Hz and played once; null if the data is no module. Its length is the
// song's duration as libopenmpt computes it. libopenmpt takes what it needs
// while loading, so the data may go once this returns.
std::unique_ptr<Decoder> openModuleDecoder(const void* data, uint64_t size);

// Why the last open on this thread gave null, in the library's own words where
// it has any ("libsndfile: ...", "libopenmpt: ...").
const std::string& lastDecoderFailure();
