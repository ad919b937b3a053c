// Feeds the song's samples to the encoder on a thread of its own, never ahead
// of the pictures: the samples of a frame are released just before the frame
// itself is written, so the encoder never waits for sound it needs, and when
// the export stops early the sound ends exactly where the pictures end.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class SongAudio;

class AudioFeed {
public:
    // Writes frames of `audio` from `firstSample` on into `fd`, which it owns and closes.
    AudioFeed(SongAudio& audio, uint64_t firstSample, int fd);
    // Stops writing at once; a write the encoder blocks ends when the encoder is stopped.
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
    int fd;
    std::mutex mutex;
    std::condition_variable changed;
    uint64_t written;  // samples written, owned by the thread
    uint64_t released; // guarded by mutex
    bool closing = false;
    bool failed = false;
    std::atomic<bool> abandoned{false};
    std::thread thread;
};
