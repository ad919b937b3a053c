// Feeds the song's samples to the encoder on a thread of its own, never ahead
// of the pictures: the samples of a frame are released just before the frame
// itself is written, so the encoder never waits for sound it needs, and when
// the export stops early the sound ends exactly where the pictures end.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "export/encoder.h"

class SongAudio;

class AudioFeed {
public:
    // Takes interleaved stereo samples; false when they can no longer be taken.
    using Sink = std::function<bool(const float* samples, size_t frames)>;

    // Writes frames of `audio` from `firstSample` on into `fd`, which it owns and
    // closes. A write the encoder holds up ends when `giveUp` answers true.
    AudioFeed(SongAudio& audio, uint64_t firstSample, int fd, GiveUp giveUp = {});
    // Hands frames of `audio` from `firstSample` on to `sink` (on the feed's
    // thread), and calls `done` on that thread once it writes no more.
    AudioFeed(SongAudio& audio, uint64_t firstSample, Sink sink, std::function<void()> done);
    // Stops writing at once (a write into a pipe that does not block within a
    // tenth of a second; elsewhere when the encoder is stopped).
    ~AudioFeed();
    AudioFeed(const AudioFeed&) = delete;
    AudioFeed& operator=(const AudioFeed&) = delete;

    // Samples before `endSample` may be written.
    void release(uint64_t endSample);
    // Writes everything up to `endSample`, closes the pipe and waits; false
    // when the encoder stopped reading before.
    bool finish(uint64_t endSample);

private:
    void run();

    SongAudio& audio;
    Sink sink;
    std::function<void()> done;
    std::mutex mutex;
    std::condition_variable changed;
    uint64_t written;  // samples written, owned by the thread
    uint64_t released; // guarded by mutex
    bool closing = false;
    bool failed = false;
    std::atomic<bool> abandoned{false};
    std::thread thread;
};
