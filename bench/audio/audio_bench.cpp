// Audio figures: the output latency, how smooth song time is when read once a
// frame, and how long songs take to load against their duration.
// Usage: audio_bench [--silent]   (--silent forces the silent device)
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_layer.h"
#include "core/clock.h"
#include "audio/audio_system.h"
#include "audio/song.h"
#include "support/audio_fixtures.h"
#include "fsys/source.h"
#include "core/log.h"

namespace {

// Plays the song for about five seconds and compares how far its time moves between neighbouring
// samples with how far the clock moves. Only differences are used, so a constant offset between
// the two drops out, while jitter shows in the deviation and a steady rate error in the mean.
void smoothness(const char* path, Song::SongType type)
{
    Song song(path, 120, type);
    song.play();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Sample at 60 Hz for 5 s, the way a frame loop reads the song.
    constexpr int kFrames = 300;
    std::vector<double> clock(kFrames), songTime(kFrames);
    int rereads = 0;
    const auto period = std::chrono::nanoseconds(1000000000 / 60);
    auto next = std::chrono::steady_clock::now();
    for (int i = 0; i < kFrames; ++i) {
        // Deadlines are added to the previous deadline, not to the time of waking, so one late
        // wake-up does not push back the samples after it.
        next += period;
        std::this_thread::sleep_until(next);
        // A sample whose reads were split by the scheduler measures the
        // machine, not the song: read again (a few times at most).
        for (int attempt = 0; attempt < 5; ++attempt) {
            const double before = getTime();
            songTime[i] = song.getTime();
            const double after = getTime();
            // The midpoint of the two clock reads stands for the moment of the song read. For an
            // accepted sample it is off by less than 0.05 ms, half the 0.1 ms limit below. If all
            // five attempts exceed the limit, the last one stays.
            clock[i] = (before + after) / 2;
            if (after - before < 1e-4)
                break;
            ++rereads;
        }
    }
    double sum = 0, sumSquares = 0, worst = 0;
    for (int i = 1; i < kFrames; ++i) {
        // If the song moves 16.0 ms while the clock moves 16.7 ms, d is -0.7 ms: the song fell
        // behind in that frame.
        const double d = (songTime[i] - songTime[i - 1]) - (clock[i] - clock[i - 1]);
        sum += d;
        sumSquares += d * d;
        worst = std::max(worst, std::fabs(d));
    }
    const int n = kFrames - 1;
    const double mean = sum / n;
    // Rounding can leave the variance slightly below zero when the deltas are nearly equal; the
    // clamp keeps sqrt from returning NaN.
    const double deviation = std::sqrt(std::max(0.0, sumSquares / n - mean * mean));
    std::printf("smoothness %-9s 60 Hz x 5 s: song-minus-clock delta per frame: std %.4f ms, mean %.4f ms, "
                "worst %.4f ms (%d reads split by the scheduler, read again)\n",
                path, deviation * 1e3, mean * 1e3, worst * 1e3, rereads);
}

void loadTime(const char* path, Song::SongType type)
{
    // Only the constructor is timed; the length is asked for after the clock has stopped. 90 ms
    // for 180 s of music prints as 0.0500%.
    const double start = getTime();
    Song song(path, 120, type);
    const double loaded = getTime() - start;
    const double length = song.getLength();
    std::printf("load %-22s %8.1f ms for %7.2f s of music (%.4f%% of its duration)\n", path, loaded * 1e3,
                length, 100.0 * loaded / length);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--silent") == 0)
        setenv("BRASK_SILENT_AUDIO", "1", 1);
    globalLog = std::make_unique<LogSink>();

    // mkdtemp overwrites the six X's in place, so afterwards dir holds the name of the directory
    // created.
    std::string dir = (std::filesystem::temp_directory_path() / "brask-audio-bench-XXXXXX").string();
    if (!mkdtemp(dir.data()))
        return 1;
    const long minutes3 = 180L * 44100;
    std::printf("writing 3-minute test music...\n");
    audio_fixtures::writeSoundFile(dir + "/song.wav", minutes3, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // The frame count follows the 48000 Hz rate, so this file also lasts 180 s.
    audio_fixtures::writeSoundFile(dir + "/song.flac", 180L * 48000, 48000, 2,
                                   SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    audio_fixtures::writeSoundFile(dir + "/song.ogg", minutes3, 44100, 2, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    audio_fixtures::writeSoundFile(dir + "/song.mp3", minutes3, 44100, 2,
                                   SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
    audio_fixtures::writeModule(dir + "/song.mod", 24, 64); // 184.32 s
    fsys::setAssetSource(fsys::SOURCE_DIR, dir + "/");

    initializeSystem();
    BASS_INFO info{};
    BASS_GetInfo(&info);
    std::printf("device: %s, buffer %u frames, reported latency %u ms\n",
                info.silent ? "silent" : "SDL output", info.bufferFrames, info.latency);
    // For example, 1024 frames at 44100 Hz give 23.22 ms.
    std::printf("a position read only at callbacks would step by %.2f ms\n", info.bufferFrames * 1e3 / 44100);

    smoothness("song.wav", Song::SONG_STREAM);
    smoothness("song.mod", Song::SONG_TRACKER);
    loadTime("song.wav", Song::SONG_STREAM);
    loadTime("song.flac", Song::SONG_STREAM);
    loadTime("song.ogg", Song::SONG_STREAM);
    loadTime("song.mp3", Song::SONG_STREAM);
    loadTime("song.mod", Song::SONG_TRACKER);

    // Each Song is local to the function that measured it, so all are destroyed before this
    // shutdown.
    cleanupSystem();
    std::filesystem::remove_all(dir);
    return 0;
}
