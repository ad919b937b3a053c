// Song and the system start-up on the real audio layer (its silent device).
#include <gtest/gtest.h>

#include <sndfile.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "audio/audio_layer.h"
#include "core/clock.h"
#include "audio/audio_system.h"
#include "core/run_mode.h"
#include "audio/song.h"
#include "support/audio_fixtures.h"
#include "support/eventually.h"
#include "support/silent_audio_test.h"

namespace {

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// BASS counts the position in bytes, so dividing by the frame size gives whole frames. This is the
// raw decoding position, without the latency that Song's own clocks subtract.
uint64_t decodingFrame(Song& song)
{
    return BASS_ChannelGetPosition(song.handle, BASS_POS_BYTE) / AUDIO_FRAME_BYTES;
}

// Tests never make a sound, whatever the machine has.
class SongTest : public SilentAudioTest {
protected:
    // The base set-up runs first, then the files are written under dir, where the relative paths
    // given to Song are looked up. The length test expects 16 rows from the module, so changing
    // its arguments changes that result.
    void SetUp() override
    {
        SilentAudioTest::SetUp();
        dir.write("music/noise.txt", "This is a text file, not music.\n");
        audio_fixtures::writeSoundFile(dir.str("music/song.wav"), kWavFrames, 44100, 2,
                                       SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        audio_fixtures::writeModule(dir.str("music/song.mod"), 2, 8);
    }

    // 132307 frames, just over 3 s. The 7 extra frames make a length rounded to whole seconds or
    // milliseconds fail the exact comparison.
    static constexpr long kWavFrames = 3 * 44100 + 7;
};

} // namespace

TEST_F(SongTest, ClocksFollowThePositionAndTheLatency)
{
    // 120 bpm, 8 rows per beat, 0.05 s latency, decoding position 1.55 s.
    Song song("music/song.wav", 120, Song::SONG_STREAM, 8);
    // A fixed latency makes the results independent of the device: 1.55 - 0.05 = 1.5 s, times 2
    // beats a second is beat 3, times 8 is row 24. 1.55 s is exactly frame 68355, so frame
    // rounding adds no error.
    song.latency = 0.05;
    song.seek(1.55);
    EXPECT_NEAR(song.getTime(), 1.5, 1e-12);
    EXPECT_NEAR(song.getBeat(), 3.0, 1e-12);
    EXPECT_NEAR(song.getRow(), 24.0, 1e-12);
    EXPECT_DOUBLE_EQ(song.getBPM(), 120.0);

    // Another tempo and row count: 2 s at 1.5 beats a second is beat 3, and at 16 rows per beat
    // row 48.
    Song sixteen("music/song.wav", 90, Song::SONG_STREAM, 16);
    sixteen.latency = 0.0;
    sixteen.seek(2.0);
    EXPECT_NEAR(sixteen.getBeat(), 3.0, 1e-12);
    EXPECT_NEAR(sixteen.getRow(), 48.0, 1e-12);
}

TEST_F(SongTest, ThreeArgumentFormHasEightRowsPerBeatAndTheDeviceLatency)
{
    Song song("music/song.wav", 125, Song::SONG_STREAM);
    EXPECT_EQ(song.rows_per_beat, 8);
    BASS_INFO info{};
    ASSERT_TRUE(BASS_GetInfo(&info));
    EXPECT_GT(info.latency, 0u);
    // The device reports milliseconds, while Song keeps seconds.
    EXPECT_DOUBLE_EQ(song.latency, info.latency / 1000.0);
    EXPECT_NE(song.handle, 0u);
}

TEST_F(SongTest, SetRowAndSeekMoveTheDecodingPosition)
{
    Song song("music/song.wav", 120, Song::SONG_STREAM, 8);
    struct Case {
        double row;
        uint64_t frame;
    };
    // The order matters, because one song runs through all cases and the last two expect the frame
    // that row 47 left behind. At 16 rows a second, row 7.5 is 0.46875 s or frame 20671.875, which
    // rounds to 20672; row 1000 would be 62.5 s, far past the end.
    const Case cases[] = {
        {24.0, 66150},                  // 1.5 s
        {0.0, 0},         {7.5, 20672}, // 0.46875 s, to the nearest frame
        {47.0, 129544},                 // 2.9375 s
        {1000.0, 129544},               // beyond the end: stays
        {-8.0, 129544},                 // before the start: stays
    };
    for (const Case& c : cases) {
        song.setRow(c.row);
        EXPECT_EQ(decodingFrame(song), c.frame) << c.row;
    }
    // The target is the decoding position: the audible row lags by the latency.
    song.setRow(24.0);
    EXPECT_NEAR(song.getRow(), 24.0 - song.latency * 2.0 * 8, 1e-9);
    // seek answers the audible time after the move.
    EXPECT_NEAR(song.seek(1.0), 1.0 - song.latency, 1e-12);
    EXPECT_EQ(decodingFrame(song), 44100u);
    // A refused seek still answers the current audible time, here the one left by the seek to 1.0.
    EXPECT_NEAR(song.seek(-3.0), 1.0 - song.latency, 1e-12);
}

TEST_F(SongTest, LengthsAreExactForBothTypes)
{
    Song stream("music/song.wav", 120, Song::SONG_STREAM);
    EXPECT_DOUBLE_EQ(stream.getLength(), kWavFrames / 44100.0);
    Song module("music/song.mod", 125, Song::SONG_TRACKER);
    EXPECT_DOUBLE_EQ(module.getLength(), 1.92); // 16 rows of 0.12 s
}

TEST_F(SongTest, TimeIsNegativeRightAfterStart)
{
    Song song("music/song.wav", 120, Song::SONG_STREAM, 8);
    ASSERT_GT(song.latency, 0.0);
    // Read before play(), and elapsed is read after the three clocks, so elapsed is never shorter
    // than the time the song has really played.
    const double started = getTime();
    song.play();
    const double time = song.getTime(), beat = song.getBeat(), row = song.getRow();
    const double elapsed = getTime() - started;
    // The position cannot have run ahead of the clock since play().
    EXPECT_LE(time, elapsed - song.latency + 1.0 / 44100);
    // On a stalled machine more than the latency may pass before the clocks are read, and then a
    // time of zero or more is correct. The signs are checked only when that did not happen.
    if (elapsed < song.latency) {
        EXPECT_LT(time, 0.0);
        EXPECT_LT(beat, 0.0);
        EXPECT_LT(row, 0.0);
    }
}

TEST_F(SongTest, BothTypesPlayAndAdvanceWithTheClock)
{
    struct Case {
        const char* path;
        int type;
    };
    const Case cases[] = {
        {"music/song.wav", Song::SONG_STREAM},
        {"music/song.mod", Song::SONG_TRACKER},
        {"music/song.mod", 7}, // any type but a stream plays as a module
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Song song(c.path, 120, static_cast<Song::SongType>(c.type), 8);
        // Both readings carry the same latency, so it cancels out in the difference.
        const double before = song.getTime();
        const double started = getTime();
        song.play();
        EXPECT_TRUE(eventually([&] { return song.getTime() - before > 0.1; }));
        const double advanced = song.getTime() - before;
        const double elapsed = getTime() - started;
        EXPECT_GT(advanced, 0.1);
        EXPECT_LE(advanced, elapsed + 1e-3);
        // 120 bpm is 2 beats a second. The two clocks are read one after the other while the song
        // plays, and 0.01 beat allows 5 ms between them.
        EXPECT_NEAR(song.getBeat(), song.getTime() * 2.0, 0.01);
    }
}

TEST_F(SongTest, ToggleChangesNothing)
{
    Song song("music/song.wav", 120, Song::SONG_STREAM, 8);
    song.play();
    sleepMs(50);
    song.toggle();
    const double playing = song.getTime();
    EXPECT_TRUE(eventually([&] { return song.getTime() > playing + 0.05; })); // still playing

    song.pause();
    const double paused = song.getTime();
    song.toggle();
    // Long enough that a song set going by toggle() would show a later time.
    sleepMs(100);
    EXPECT_DOUBLE_EQ(song.getTime(), paused); // still paused
}

TEST_F(SongTest, PlayAfterPauseContinuesFromThePausedPosition)
{
    Song song("music/song.wav", 120, Song::SONG_STREAM, 8);
    song.play();
    EXPECT_TRUE(eventually([&] { return song.getTime() > 0.1; }));
    song.pause();
    const double paused = song.getTime();
    EXPECT_GT(paused, 0.1);
    sleepMs(150);
    EXPECT_DOUBLE_EQ(song.getTime(), paused);

    // Taken before play(), so paused plus the time since then is an upper limit. Had the 150 ms of
    // pause been counted, the time would exceed it by far more than the 1 ms allowed.
    const double resumed = getTime();
    song.play();
    EXPECT_TRUE(eventually([&] { return song.getTime() > paused; }));
    const double after = song.getTime();
    EXPECT_GT(after, paused);
    // Neither restarted nor skipped the pause.
    EXPECT_LE(after, paused + (getTime() - resumed) + 1e-3);

    song.stop();
    const double stopped = song.getTime();
    sleepMs(60);
    EXPECT_DOUBLE_EQ(song.getTime(), stopped);
}

TEST_F(SongTest, DestructionFreesTheChannel)
{
    // The handles are copied out because the songs are destroyed at the end of the inner block.
    uint32_t handles[2];
    {
        Song stream("music/song.wav", 120, Song::SONG_STREAM);
        Song other("music/song.mod", 120, static_cast<Song::SongType>(5));
        handles[0] = stream.handle;
        handles[1] = other.handle;
    }
    for (uint32_t handle : handles) {
        EXPECT_EQ(BASS_ChannelGetLength(handle, BASS_POS_BYTE), ~uint64_t{0});
        // The error code belongs to the latest BASS call, so it must be read straight after the
        // length query.
        EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERROR_BAD_HANDLE);
    }
}

TEST_F(SongTest, LoadingLogsThePath)
{
    // Capturing starts before the constructor, which is what writes the line. The whole text is
    // compared, so any further output while loading fails the test.
    testing::internal::CaptureStderr();
    Song song("music/song.mod", 120, Song::SONG_TRACKER);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "Loading song " + dir.str("music/song.mod") + "\n");
}

TEST_F(SongTest, FilesThatAreNoMusicEndTheProcess)
{
    // EXPECT_EXIT runs the statement in a child process, so the exit leaves the test program
    // running. The text file exists but cannot be decoded, whereas the missing file already fails
    // on opening.
    EXPECT_EXIT(Song("music/noise.txt", 120, Song::SONG_STREAM), ::testing::ExitedWithCode(1),
                "Couldn't create stream");
    EXPECT_EXIT(Song("music/noise.txt", 120, Song::SONG_TRACKER), ::testing::ExitedWithCode(1),
                "Couldn't create stream");
    EXPECT_EXIT(Song("music/missing.ogg", 120, Song::SONG_STREAM), ::testing::ExitedWithCode(1),
                "Couldn't open file");
}

TEST_F(SongTest, FreeingAfterTheDeviceClosedEndsTheProcess)
{
    // The song outlives cleanupSystem() here, and its destructor then fails to free the channel
    // and exits with 1. Songs must therefore be destroyed before the system is shut down.
    EXPECT_EXIT(
        {
            Song song("music/song.wav", 120, Song::SONG_STREAM);
            cleanupSystem();
        },
        ::testing::ExitedWithCode(1), "Couldn't free stream");
}

TEST_F(SongTest, SystemStartupLogsVersionAndLatency)
{
    // The fixture has already opened the device, and a second audioInit() would end the process,
    // so it is closed first.
    cleanupSystem();
    testing::internal::CaptureStderr();
    audioInit();
    const std::string log = testing::internal::GetCapturedStderr();
    BASS_INFO info{};
    ASSERT_TRUE(BASS_GetInfo(&info));
    EXPECT_EQ(log, "Using BASS v. 0x2040001\nAudio latency: " + std::to_string(info.latency) + " ms\n");
}

TEST_F(SongTest, SecondAudioInitEndsTheProcessWithTheLayersCode)
{
    EXPECT_EXIT(audioInit(), ::testing::ExitedWithCode(1),
                "Couldn't initialize BASS. Error: " + std::to_string(AUDIO_ERROR_ALREADY_INITIALISED));
}

TEST(Clock, StartsNearZeroAndNeverGoesBack)
{
    // This test has no fixture, so it asks for silent audio itself, before the system starts, and
    // shuts the system down at the end.
    setenv("BRASK_SILENT_AUDIO", "1", 1);
    initializeSystem();
    const double first = getTime();
    EXPECT_GE(first, 0.0);
    EXPECT_LT(first, 0.5);
    double last = first;
    for (int i = 0; i < 100000; ++i) {
        const double now = getTime();
        // Equal readings are allowed, as the loop can run faster than the clock ticks.
        ASSERT_GE(now, last);
        last = now;
    }
    const double before = getTime();
    sleepMs(100);
    EXPECT_GE(getTime() - before, 0.1);
    EXPECT_FALSE(debugModeEnabled());
    EXPECT_FALSE(debugModeEnabled());
    cleanupSystem();
}
