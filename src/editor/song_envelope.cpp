/*
 * Measures a song's loudness per row on a worker thread that the constructor starts. The worker
 * reads the audio in chunks, takes the root mean square of each row, scales the result and hands
 * it over through the `done` flag. Until that flag is set, readers get an empty list.
 */
#include "editor/song_envelope.h"

#include <algorithm>
#include <cmath>

#include "audio/song.h"
#include "audio/song_audio.h"

namespace {

// Output frames per second of the audio layer.
constexpr double kRate = 44100.0;
constexpr int kChunkFrames = 4096;

} // namespace

SongEnvelope::SongEnvelope(Song& song, double rowSeconds)
    : audio(std::make_unique<SongAudio>(song))
{
    // Started in the body, when the members the thread uses are already built.
    worker = std::thread([this, rowSeconds] { measure(rowSeconds); });
}

SongEnvelope::~SongEnvelope()
{
    stop.store(true, std::memory_order_relaxed);
    // The thread uses the decoder and the flags, so it must end before they are destroyed.
    worker.join();
}

const std::vector<float>& SongEnvelope::rows() const
{
    // `levels` belongs to the thread until it is done, so an early caller gets the empty `none`
    // instead.
    return ready() ? levels : none;
}

void SongEnvelope::measure(double rowSeconds)
{
    // At least one frame per row, so the row number rises by at most one per frame and no row is
    // skipped.
    const double framesPerRow = std::max(1.0, rowSeconds * kRate);
    const uint64_t total = audio->length();
    std::vector<float> result(static_cast<size_t>(std::ceil(double(total) / framesPerRow)), 0.0f);
    std::vector<float> chunk(kChunkFrames * 2);
    double sum = 0.0;
    uint64_t counted = 0;
    size_t row = 0;
    uint64_t frame = 0;
    while (frame < total) {
        // Checked once per chunk, which bounds the destructor's wait. Leaving here keeps `done`
        // false.
        if (stop.load(std::memory_order_relaxed))
            return;
        const int frames = static_cast<int>(std::min<uint64_t>(kChunkFrames, total - frame));
        audio->read(chunk.data(), frames);
        for (int i = 0; i < frames; ++i, ++frame) {
            // Dividing afresh for each frame keeps fractional rows from drifting: at 5512.5 frames
            // a row, frame 5512 is in row 0 and 5513 in row 1.
            const size_t rowOfFrame = static_cast<size_t>(double(frame) / framesPerRow);
            if (rowOfFrame != row && row < result.size()) {
                result[row] = counted ? static_cast<float>(std::sqrt(sum / double(counted))) : 0.0f;
                sum = 0.0;
                counted = 0;
                row = rowOfFrame;
            }
            const double mono = 0.5 * (double(chunk[2 * i]) + double(chunk[2 * i + 1]));
            sum += mono * mono;
            ++counted;
        }
    }
    // The loop stores a row when the next one begins, so the last is stored here.
    if (row < result.size())
        result[row] = counted ? static_cast<float>(std::sqrt(sum / double(counted))) : 0.0f;
    const float loudest = result.empty() ? 0.0f : *std::max_element(result.begin(), result.end());
    // A silent song stays at zero instead of being divided by zero.
    if (loudest > 0.0f)
        for (float& level : result)
            level /= loudest;
    levels = std::move(result);
    // Must follow the move: the release pairs with the acquire in ready(), so whoever sees true
    // sees the finished levels.
    done.store(true, std::memory_order_release);
}
