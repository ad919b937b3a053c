/*
 * Decodes a song's file with a decoder of its own, keeping a position that may run past the end,
 * where read() gives silence, while seeks of the decoder stop at its length.
 */
#include "audio/song_audio.h"

#include <algorithm>

#include "audio/decoder.h"
#include "audio/song.h"
#include "core/log.h"

SongAudio::SongAudio(Song& song)
{
    const char* data = song.file.getData();
    const auto size = static_cast<uint64_t>(song.file.getSize());
    decoder = song.songtype == Song::SONG_STREAM ? openStreamDecoder(data, size, true)
                                                 : openModuleDecoder(data, size);
    // The song itself was made from the same bytes, so this only fails when memory does.
    if (!decoder)
        globalLog->error("Couldn't create stream: %s", lastDecoderFailure().c_str());
}

SongAudio::~SongAudio() = default;

uint64_t SongAudio::length() const
{
    return decoder->length();
}

void SongAudio::seek(uint64_t frame)
{
    position = frame;
    decoder->seek(std::min(frame, decoder->length()));
}

void SongAudio::read(float* out, int frames)
{
    // The test keeps the unsigned difference from wrapping. With length 1000, position 900 and 256
    // frames, 100 are decoded, samples 200 to 511 become zero and position ends at 1156.
    const uint64_t left = position < decoder->length() ? decoder->length() - position : 0;
    const int decoded = static_cast<int>(std::min<uint64_t>(left, static_cast<uint64_t>(frames)));
    if (decoded > 0)
        decoder->read(out, decoded);
    std::fill(out + decoded * 2, out + frames * 2, 0.0f);
    position += static_cast<uint64_t>(frames);
}
