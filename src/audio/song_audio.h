// The song's own samples rendered offline: its file decoded by the same decoder
// that plays it, at the output rate, without the device. Used where audio must
// match pictures to the sample (video export), not where it must be heard.
#pragma once

#include <cstdint>
#include <memory>

class Decoder;
class Song;

class SongAudio {
public:
    // A decoder of its own on the song's file; the song must outlive it.
    explicit SongAudio(Song& song);
    ~SongAudio();
    SongAudio(const SongAudio&) = delete;
    SongAudio& operator=(const SongAudio&) = delete;

    // Output frames (44100 per second) of the song.
    uint64_t length() const;
    // Moves to output frame `frame`; past the song's end only silence follows.
    void seek(uint64_t frame);
    // Writes `frames` interleaved stereo float frames from the current position,
    // silence past the song's end, and moves on.
    void read(float* out, int frames);

private:
    std::unique_ptr<Decoder> decoder;
    uint64_t position = 0;
};
