// The song's loudness row by row, for the sync editor's waveform column:
// the song's own decoding (the decoder that plays it, at the output rate),
// done once on a thread of its own so no frame waits for it.
#pragma once

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class Song;
class SongAudio;

class SongEnvelope {
public:
    // Starts decoding `song` in rows of `rowSeconds` each. The song's bytes are
    // the decoder's own from here on: the song may go before this does.
    SongEnvelope(Song& song, double rowSeconds);
    // Stops the decoding (within a few milliseconds) and waits for its thread.
    ~SongEnvelope();
    SongEnvelope(const SongEnvelope&) = delete;
    SongEnvelope& operator=(const SongEnvelope&) = delete;

    // True once every row is measured; rows() is empty before.
    bool ready() const { return done.load(std::memory_order_acquire); }
    // The RMS level of each row, scaled so the loudest row is 1.
    const std::vector<float>& rows() const;

private:
    void measure(double rowSeconds);

    std::unique_ptr<SongAudio> audio;
    std::vector<float> levels; // written by the thread until `done`
    std::vector<float> none;
    std::atomic<bool> done{false};
    std::atomic<bool> stop{false};
    std::thread worker;
};
