/*
 * Passes audio to a sink on its own thread, up to a mark the caller raises. release() moves the
 * mark and wakes the thread, finish() sets the last mark and waits for the rest, and the
 * destructor drops what is left. `mutex` guards the mark and the closing and failed flags, while
 * `abandoned` is atomic so that a write in progress can see it.
 */
#include "export/audio_feed.h"

#include <unistd.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "audio/song_audio.h"
#include "export/encoder.h"

namespace {
constexpr uint64_t kChunkFrames = 4096;
}

AudioFeed::AudioFeed(SongAudio& audio, uint64_t firstSample, int fd, GiveUp giveUp)
    : AudioFeed(
          audio, firstSample,
          [this, fd, giveUp = std::move(giveUp)](const float* samples, size_t frames) {
              const GiveUp stop = [this, &giveUp] { return abandoned.load() || (giveUp && giveUp()); };
              return writeAll(fd, samples, frames * 2 * sizeof(float), stop);
          },
          [fd] { close(fd); })
{
}

AudioFeed::AudioFeed(SongAudio& audio, uint64_t firstSample, Sink sink, std::function<void()> done)
    : audio(audio)
    , sink(std::move(sink))
    , done(std::move(done))
    , written(firstSample)
    , released(firstSample)
{
    // Before the thread starts, because from then on the thread reads from `audio`.
    audio.seek(firstSample);
    thread = std::thread([this] { run(); });
}

AudioFeed::~AudioFeed()
{
    // Set first, so a blocked write can give up before the join below.
    abandoned = true;
    {
        std::lock_guard lock(mutex);
        closing = true;
    }
    changed.notify_all();
    if (thread.joinable())
        thread.join();
}

void AudioFeed::release(uint64_t endSample)
{
    {
        std::lock_guard lock(mutex);
        // The mark never moves back, even if a smaller end comes later.
        released = std::max(released, endSample);
    }
    changed.notify_all();
}

bool AudioFeed::finish(uint64_t endSample)
{
    {
        std::lock_guard lock(mutex);
        released = std::max(released, endSample);
        closing = true;
    }
    changed.notify_all();
    thread.join();
    std::lock_guard lock(mutex);
    return !failed;
}

void AudioFeed::run()
{
    std::vector<float> chunk(kChunkFrames * 2);
    for (;;) {
        uint64_t end = 0;
        {
            std::unique_lock lock(mutex);
            // Closing still drains what was released: with 4096 written and 10000 released, chunks
            // of 4096 and 1808 follow before the loop ends.
            changed.wait(lock, [this] { return released > written || closing; });
            end = released;
            if ((end <= written && closing) || abandoned)
                break;
        }
        while (written < end && !abandoned) {
            // Written outside the lock, so release() does not wait for a slow sink.
            const auto frames = static_cast<int>(std::min(end - written, kChunkFrames));
            audio.read(chunk.data(), frames);
            if (!sink(chunk.data(), static_cast<size_t>(frames))) {
                std::lock_guard lock(mutex);
                failed = true;
                closing = true;
                break;
            }
            written += static_cast<uint64_t>(frames);
        }
        std::lock_guard lock(mutex);
        if (failed)
            break;
    }
    // Reached from each break, so the descriptor is closed after a failure too.
    done();
}
