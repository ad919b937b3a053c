// The audio layer on its silent device: device life, decoders, channels and
// the smooth position.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <list>
#include <set>
#include <thread>
#include <vector>

#include "audio/audio_layer.h"
#include "core/clock.h"
#include "audio/decoder.h"
#include "support/audio_fixtures.h"
#include "support/eventually.h"
#include "support/system.h"
#include "support/temp_dir.h"

namespace {

// All bits set, the failure result of the calls that return a position, a length or a byte count;
// 0 would not do, as it is a valid position.
constexpr uint64_t kFailed = ~uint64_t{0};

// Binary mode keeps the bytes unchanged; a file that cannot be opened gives an empty string.
std::string readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Opens device 0 at 44100 Hz before each test and closes it afterwards. When SetUp's assertion
// fails, the test body is skipped.
class AudioLayerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(BASS_Init(0, 44100, BASS_DEVICE_LATENCY, nullptr, nullptr)); }
    // The result is not checked, because some tests have closed the device themselves by then.
    void TearDown() override { BASS_Free(); }

    // A 44100 Hz stereo WAV of `frames` frames, held in memory.
    std::string wav(long frames)
    {
        // Each call overwrites the same file, which does no harm since the bytes are returned as a
        // string of their own.
        const std::string path = dir.str("song.wav");
        audio_fixtures::writeSoundFile(path, frames, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        return readWhole(path);
    }

    // A stream of `data`, whose bytes the fixture keeps until the device has
    // closed: the channels must not depend on the layer's copy of them.
    uint32_t stream(const std::string& data)
    {
        const std::string& kept = held.emplace_back(data);
        return BASS_StreamCreateFile(true, kept.data(), 0, kept.size(), BASS_STREAM_PRESCAN);
    }

    TempDir dir;
    // A list, because its strings stay in place while more are added, so the pointers given to
    // BASS_StreamCreateFile remain valid. They are destroyed with the fixture, after TearDown has
    // closed the device.
    std::list<std::string> held;
};

} // namespace

TEST_F(AudioLayerTest, DeviceOpensOnceAndClosesOnce)
{
    // The fixture has already opened the device, so this second attempt must fail.
    EXPECT_FALSE(BASS_Init(0, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERROR_ALREADY_INITIALISED);
    EXPECT_TRUE(BASS_Free());
    // The successful BASS_Free resets the code that the failed BASS_Init left behind.
    EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_OK);
    EXPECT_FALSE(BASS_Free());
    EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERROR_NOT_INITIALISED);
    BASS_INFO info{};
    EXPECT_FALSE(BASS_GetInfo(&info));
    // Writing and reading the file needs no device, so only the stream's creation can fail here.
    const std::string data = wav(100);
    EXPECT_EQ(stream(data), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERROR_NOT_INITIALISED);
}

TEST_F(AudioLayerTest, RefusesUnknownDevicesAndRates)
{
    // Closed first, so that the refusals below cannot come from a device that is already open.
    BASS_Free();
    EXPECT_FALSE(BASS_Init(3, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERROR_BAD_DEVICE);
    EXPECT_FALSE(BASS_Init(0, 48000, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERROR_BAD_PARAMETER);
}

TEST_F(AudioLayerTest, ReportsVersionAndTheSilentDevicesLatency)
{
    // Only the upper half of the version is compared; the lower 16 bits may differ.
    EXPECT_EQ(BASS_GetVersion() >> 16, 0x204u);
    BASS_INFO info{};
    ASSERT_TRUE(BASS_GetInfo(&info));
    EXPECT_TRUE(info.silent);
    EXPECT_EQ(info.freq, 44100u);
    // The delay is the one buffer queued ahead of the one being filled.
    EXPECT_GT(info.bufferFrames, 0u);
    // The latency is in whole milliseconds, rounded to nearest: a buffer of 1024 frames lasts 23.2
    // ms and is reported as 23.
    EXPECT_EQ(info.latency, static_cast<uint32_t>(std::lround(info.bufferFrames * 1000.0 / 44100)));
}

TEST_F(AudioLayerTest, DefaultDeviceFallsBackToSilenceOrOpensARealOne)
{
    BASS_Free();
    const char* forced = std::getenv("BRASK_SILENT_AUDIO");
    // Copied, since the pointer from getenv may not outlive the changes to the environment below.
    const std::string saved = forced ? forced : "";
    unsetenv("BRASK_SILENT_AUDIO");
    // With the variable unset, the default device may be a real or a silent one. Both results are
    // only stored here and checked after the variable is restored, because a failed assertion
    // leaves the test at once.
    const bool opened = BASS_Init(-1, 44100, BASS_DEVICE_LATENCY, nullptr, nullptr);
    BASS_INFO info{};
    const bool informed = BASS_GetInfo(&info);
    BASS_Free();
    setenv("BRASK_SILENT_AUDIO", "1", 1);
    // With the variable set, the same default device must be the silent one. It stays open for
    // TearDown to close.
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
    BASS_INFO forcedInfo{};
    ASSERT_TRUE(BASS_GetInfo(&forcedInfo));
    if (forced)
        setenv("BRASK_SILENT_AUDIO", saved.c_str(), 1);
    else
        unsetenv("BRASK_SILENT_AUDIO");

    ASSERT_TRUE(opened);
    ASSERT_TRUE(informed);
    // Holds for either kind of device, so the test passes on machines with and without sound
    // hardware.
    EXPECT_GT(info.latency, 0u);
    EXPECT_TRUE(forcedInfo.silent);
}

TEST_F(AudioLayerTest, StreamsOfEveryFormatHaveTheirExactLength)
{
    struct Case {
        const char* name;
        int format;
        int rate;
        int channels;
        long frames;
    };
    // The cases cover mono and six channels, rates below and above the device's, and lossless and
    // lossy formats. Many lengths are odd on purpose of the check: 100003 frames is no multiple of
    // the 500 read at a time, so a length rounded to blocks would show.
    const Case cases[] = {
        {"pcm16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 100003},
        {"float-mono.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 1, 4410},
        {"low.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 2, 22051},
        {"highest.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 768000, 2, 76801},
        {"six.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 6, 5000},
        {"song.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, 2, 48007},
        {"song.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, 44101},
        {"song.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 2, 48000},
        {"song.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2, 44100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        audio_fixtures::writeSoundFile(dir.str(c.name), c.frames, c.rate, c.channels, c.format);
        const std::string data = readWhole(dir.str(c.name));
        // The length at 44100 Hz, rounded to the nearest frame by adding half the divisor. 22051
        // frames at 22050 Hz give 44102; 76801 frames at 768000 Hz are 4410.06 and give 4410.
        const uint64_t expected = (static_cast<uint64_t>(c.frames) * 44100 + c.rate / 2) / c.rate;

        const uint32_t handle = stream(data);
        ASSERT_NE(handle, 0u) << BASS_ErrorGetCode();
        EXPECT_EQ(BASS_ChannelGetLength(handle, BASS_POS_BYTE), expected * AUDIO_FRAME_BYTES);
        EXPECT_TRUE(BASS_StreamFree(handle));

        // The decoder yields exactly that many frames.
        auto decoder = openStreamDecoder(data.data(), data.size(), true);
        ASSERT_TRUE(decoder);
        // Room for two samples a frame whatever the source has, since the decoder turns mono and
        // six channels alike into stereo.
        std::vector<float> block(500 * 2);
        uint64_t total = 0;
        // A read returns the number of frames it produced, and 0 at the end stops the loop; the
        // last block may be short.
        while (int got = decoder->read(block.data(), 500))
            total += static_cast<uint64_t>(got);
        EXPECT_EQ(total, expected);
    }
}

TEST_F(AudioLayerTest, StreamSeeksLandOnTheFrame)
{
    // A seek must give the frames that plain decoding gives at that place, in
    // whatever order seeks come: lossless, lossy (whose library seeks are not
    // trusted) and resampled sources.
    struct Case {
        const char* name;
        int format;
        int rate;
        long frames;
        // The largest difference allowed per sample; 0 asks for equal values.
        float tolerance;
    };
    const Case cases[] = {
        {"exact.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 44100, 0.0f},
        {"song.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 44100, 0.0f},
        {"song.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 44100, 0.0f},
        // Resampled, the second also decoded again after its library's seek:
        // within a tenth of a frame of the ramp (one output frame is 1/44100 of it).
        {"high.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 48000, 48000, 0.1f / 44100},
        {"song.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 48000, 0.1f / 44100},
    };
    // The order mixes directions: back from 30000 to 1000, a short way forward to 1234 (the read
    // before it ended at 1016), far forward, to the start and to the middle. Each target leaves
    // more than the 16 frames read there.
    const uint64_t targets[] = {30000, 1000, 1234, 40000, 0, 22050};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        audio_fixtures::writeSoundFile(dir.str(c.name), c.frames, c.rate, 1, c.format);
        const std::string data = readWhole(dir.str(c.name));
        auto decoder = openStreamDecoder(data.data(), data.size(), true);
        ASSERT_TRUE(decoder);
        // The reference: the whole source decoded once from start to end, as stereo although the
        // files are mono.
        std::vector<float> whole(decoder->length() * 2);
        // Blocks of 777 frames do not divide the length: of 44100 frames, 588 remain for the last
        // read. It asks for more than that and must stop at the length, as the buffer ends there
        // too.
        for (uint64_t at = 0; at < decoder->length();)
            at += static_cast<uint64_t>(decoder->read(&whole[at * 2], 777));
        for (uint64_t target : targets) {
            SCOPED_TRACE(target);
            ASSERT_TRUE(decoder->seek(target));
            // The position must be right straight after the seek, before anything is read.
            EXPECT_EQ(decoder->position(), target);
            float got[16 * 2];
            ASSERT_EQ(decoder->read(got, 16), 16);
            // Both channels of the 16 frames are compared with the reference at the same offset,
            // so a seek that is off by one frame shows up.
            for (int i = 0; i < 16 * 2; ++i)
                ASSERT_NEAR(got[i], whole[target * 2 + i], c.tolerance) << "sample " << i;
        }
    }
}

TEST_F(AudioLayerTest, ModulesHaveTheirExactLengthAndSeekToTheFrame)
{
    // Two orders of 8 rows, as in the module the length below is computed for.
    const std::string data = audio_fixtures::makeModule(2, 8);
    const uint32_t handle =
        BASS_MusicLoad(true, data.data(), 0, static_cast<uint32_t>(data.size()), BASS_MUSIC_PRESCAN, 1);
    ASSERT_NE(handle, 0u);
    // 16 rows of 6 ticks of 882 frames.
    EXPECT_EQ(BASS_ChannelGetLength(handle, BASS_POS_BYTE), 16u * 6 * 882 * AUDIO_FRAME_BYTES);
    EXPECT_FALSE(BASS_StreamFree(handle)); // a module is no stream
    EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERROR_BAD_HANDLE);
    EXPECT_TRUE(BASS_MusicFree(handle));
    // Freeing makes the handle invalid, so asking for its length fails.
    EXPECT_EQ(BASS_ChannelGetLength(handle, BASS_POS_BYTE), kFailed);

    auto decoder = openModuleDecoder(data.data(), data.size());
    ASSERT_TRUE(decoder);
    // As for streams, one pass from start to end gives the reference for the seeks.
    std::vector<float> whole(decoder->length() * 2);
    for (uint64_t at = 0; at < decoder->length();)
        at += static_cast<uint64_t>(decoder->read(&whole[at * 2], 1000));
    // Row starts, mid-row, the second order, the very start. libopenmpt's
    // click removal may leave traces of the sound before a jump, far below
    // what a frame's offset makes (the triangle moves by about 0.006 a frame).
    for (uint64_t target : {5292u, 6000u, 50000u, 47628u, 0u, 84000u}) {
        // A row is 6 * 882 = 5292 frames, so 47628 starts the tenth row, one row into the second
        // order, which begins at 42336. 84000 leaves 672 of the 84672 frames, enough for the 64
        // read.
        SCOPED_TRACE(target);
        ASSERT_TRUE(decoder->seek(target));
        float got[64 * 2];
        ASSERT_EQ(decoder->read(got, 64), 64);
        for (int i = 0; i < 64 * 2; ++i)
            ASSERT_NEAR(got[i], whole[target * 2 + i], 1e-4) << "sample " << i;
    }
}

TEST_F(AudioLayerTest, DataThatIsNoMusicMakesNoChannel)
{
    // The dots make the text long enough that its size alone is no reason to refuse it.
    const std::string text = "This is a text file, not music.\n" + std::string(4000, '.');
    EXPECT_EQ(stream(text), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERROR_UNKNOWN_FORMAT);
    EXPECT_EQ(BASS_MusicLoad(true, text.data(), 0, static_cast<uint32_t>(text.size()), 0, 1), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERROR_UNKNOWN_FORMAT);
    // A WAV cut short after its header.
    const std::string cut = wav(1000).substr(0, 30);
    EXPECT_EQ(stream(cut), 0u);
    // A WAV whose header claims a sample rate no recording has.
    for (const uint32_t rate : {768001u, 5000000u, 0x7fffffffu}) {
        SCOPED_TRACE(rate);
        std::string damaged = wav(1000);
        // Bytes 24 to 27 of the header hold the sample rate, lowest byte first: 768001 becomes 01
        // b8 0b 00. That is one more than the highest rate the length test accepts.
        for (int i = 0; i < 4; ++i)
            damaged[24 + i] = static_cast<char>((rate >> (8 * i)) & 0xff);
        EXPECT_EQ(stream(damaged), 0u);
        EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERROR_UNKNOWN_FORMAT);
    }
    // A null pointer with a length is a bad parameter, not an unknown format.
    EXPECT_EQ(BASS_StreamCreateFile(true, nullptr, 0, 10, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERROR_BAD_PARAMETER);
    // The first argument says whether the second is memory; opening a path by name is not
    // available.
    EXPECT_EQ(BASS_StreamCreateFile(false, "song.wav", 0, 0, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERROR_NOT_AVAILABLE);
}

TEST_F(AudioLayerTest, ConvertsBetweenBytesAndSeconds)
{
    const std::string data = wav(1000);
    const uint32_t handle = stream(data);
    ASSERT_NE(handle, 0u);
    struct Case {
        double seconds;
        uint64_t bytes;
    };
    // A frame is 8 bytes, so 1.5 s is 66150 frames or 529200 bytes. That lies beyond the 1000
    // frames of this stream: the conversion is not limited to its length. Times that are negative,
    // not a number or too large must give the failure value instead of a converted number.
    const Case cases[] = {
        {0.0, 0},
        {1.5, 66150 * 8},
        {1.0 / 44100 * 0.4, 0}, // to the nearest frame
        {1.0 / 44100 * 0.6, 8},
        {-0.001, kFailed},
        {std::nan(""), kFailed},
        {1e300, kFailed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BASS_ChannelSeconds2Bytes(handle, c.seconds), c.bytes) << c.seconds;
    // 44100 frames of 8 bytes are 352800 bytes, exactly one second.
    EXPECT_DOUBLE_EQ(BASS_ChannelBytes2Seconds(handle, 352800), 1.0);
    // A handle that was not given out fails with -1, since 0 seconds is a valid answer.
    EXPECT_DOUBLE_EQ(BASS_ChannelBytes2Seconds(handle + 100, 352800), -1.0);
    EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERROR_BAD_HANDLE);
}

TEST_F(AudioLayerTest, PositionsAreExactAndStayWithinTheChannel)
{
    const std::string data = wav(44100);
    const uint32_t handle = stream(data);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(BASS_ChannelGetPosition(handle, BASS_POS_BYTE), 0u);
    // Five bytes into frame 12345 is accepted and rounded down to that frame's start.
    EXPECT_TRUE(BASS_ChannelSetPosition(handle, 12345 * 8 + 5, BASS_POS_BYTE)); // within a frame
    EXPECT_EQ(BASS_ChannelGetPosition(handle, BASS_POS_BYTE), 12345u * 8);
    // One frame past the end is refused, and the position checked afterwards must be the earlier
    // one.
    EXPECT_FALSE(BASS_ChannelSetPosition(handle, 44101 * 8, BASS_POS_BYTE));
    EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERROR_BAD_POSITION);
    EXPECT_EQ(BASS_ChannelGetPosition(handle, BASS_POS_BYTE), 12345u * 8);
    // 7 is not BASS_POS_BYTE; both setting and getting refuse an unknown mode.
    EXPECT_FALSE(BASS_ChannelSetPosition(handle, 0, 7));
    EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERROR_BAD_PARAMETER);
    EXPECT_EQ(BASS_ChannelGetPosition(handle, 7), kFailed);

    // Played to the end, the position stops at the length and the channel stops.
    ASSERT_TRUE(BASS_ChannelSetPosition(handle, (44100 - 2000) * 8, BASS_POS_BYTE));
    // Without a restart, playing goes on from the position just set, 2000 frames or about 45 ms
    // before the end.
    ASSERT_TRUE(BASS_ChannelPlay(handle, false));
    EXPECT_TRUE(eventually([&] { return BASS_ChannelGetPosition(handle, BASS_POS_BYTE) == 44100u * 8; }));
    // Gives the position time to run past the end if it were still moving.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(BASS_ChannelGetPosition(handle, BASS_POS_BYTE), 44100u * 8);
    // The channel stopped by itself at the end, so there is nothing left to pause.
    EXPECT_FALSE(BASS_ChannelPause(handle));
    EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERROR_NOT_PLAYING);
    // Restarting plays from the start again: no further than the time since.
    const int64_t restarted = monotonicNanoseconds();
    ASSERT_TRUE(BASS_ChannelPlay(handle, true));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const uint64_t frame = BASS_ChannelGetPosition(handle, BASS_POS_BYTE) / 8;
    EXPECT_LE(static_cast<double>(frame), (monotonicNanoseconds() - restarted) * 44100e-9 + 1.0);
}

TEST_F(AudioLayerTest, PauseHoldsAndStopHoldsThePosition)
{
    // Five seconds, so that the channel does not reach its end during the pauses below.
    const std::string data = wav(5 * 44100);
    const uint32_t handle = stream(data);
    ASSERT_NE(handle, 0u);
    EXPECT_FALSE(BASS_ChannelPause(handle)); // not playing yet
    ASSERT_TRUE(BASS_ChannelPlay(handle, false));
    EXPECT_TRUE(eventually([&] { return BASS_ChannelGetPosition(handle, BASS_POS_BYTE) > 0; }));
    ASSERT_TRUE(BASS_ChannelPause(handle));
    const uint64_t paused = BASS_ChannelGetPosition(handle, BASS_POS_BYTE);
    EXPECT_GT(paused, 0u);
    // Long enough for a position that still moved to show a difference: 60 ms are 2646 frames.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(BASS_ChannelGetPosition(handle, BASS_POS_BYTE), paused);

    ASSERT_TRUE(BASS_ChannelPlay(handle, false));
    // Passing the paused position shows that playing moves on again after the pause.
    EXPECT_TRUE(eventually([&] { return BASS_ChannelGetPosition(handle, BASS_POS_BYTE) > paused; }));
    // Stopping holds the position as pausing does and does not go back to the start.
    ASSERT_TRUE(BASS_ChannelStop(handle));
    const uint64_t stopped = BASS_ChannelGetPosition(handle, BASS_POS_BYTE);
    EXPECT_GT(stopped, paused);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(BASS_ChannelGetPosition(handle, BASS_POS_BYTE), stopped);
}

TEST_F(AudioLayerTest, PositionAdvancesSmoothlyBetweenCallbacks)
{
    const std::string data = wav(5 * 44100);
    const uint32_t handle = stream(data);
    ASSERT_NE(handle, 0u);
    BASS_INFO info{};
    ASSERT_TRUE(BASS_GetInfo(&info));

    // Read until 0.3 s have played (however long the device takes for it).
    const int64_t start = monotonicNanoseconds();
    // The clock is read before playing starts, so the elapsed time is at least the time played.
    ASSERT_TRUE(BASS_ChannelPlay(handle, false));
    std::set<uint64_t> seen;
    uint64_t last = 0;
    // Gathered over the whole loop and checked once after it, so a fault does not repeat its
    // message for each of the many readings.
    bool ahead = false, backwards = false;
    // 13230 frames are 0.3 s at 44100 Hz. The limit of 10 s ends the loop if the position stops
    // moving; the check of `last` after it then fails.
    while (last < 13230u * 8 && monotonicNanoseconds() - start < 10000000000) {
        const uint64_t bytes = BASS_ChannelGetPosition(handle, BASS_POS_BYTE);
        // Read after the position, so a delay between the two calls can only make the allowed
        // position larger.
        const int64_t elapsed = monotonicNanoseconds() - start;
        backwards |= bytes < last;
        // Never ahead of the time the channel has been playing (plus a frame).
        ahead |= static_cast<double>(bytes / 8) > elapsed * 44100e-9 + 1.0;
        last = bytes;
        seen.insert(bytes);
        // Short against a buffer, so several readings fall between two callbacks.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_FALSE(backwards);
    EXPECT_FALSE(ahead);
    ASSERT_GE(last, 13230u * 8);
    // A position that only moved at callbacks would take one value per buffer.
    const double callbacks = 13230.0 / info.bufferFrames;
    // With buffers of 1024 frames, 0.3 s takes about 12.9 callbacks, so at least 39 different
    // positions are needed.
    EXPECT_GT(static_cast<double>(seen.size()), 3 * callbacks);
}

TEST_F(AudioLayerTest, ChannelsPlayTogether)
{
    const std::string music = wav(3 * 44100);
    const std::string module = audio_fixtures::makeModule(2, 8);
    // A stream and a module share the device, and their handles must differ, since the channel
    // calls take either kind.
    const uint32_t a = stream(music);
    const uint32_t b = BASS_MusicLoad(true, module.data(), 0, static_cast<uint32_t>(module.size()), 0, 1);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    ASSERT_TRUE(BASS_ChannelPlay(a, false));
    ASSERT_TRUE(BASS_ChannelPlay(b, false));
    EXPECT_TRUE(eventually([&] { return BASS_ChannelGetPosition(a, BASS_POS_BYTE) > 0; }));
    EXPECT_TRUE(eventually([&] { return BASS_ChannelGetPosition(b, BASS_POS_BYTE) > 0; }));
    // Freeing one leaves the other playing; the freed handle stays invalid.
    EXPECT_TRUE(BASS_StreamFree(a));
    EXPECT_FALSE(BASS_ChannelPlay(a, false));
    EXPECT_EQ(BASS_ErrorGetCode(), AUDIO_ERROR_BAD_HANDLE);
    // Read after the stream was freed, so growth beyond it shows that the module is still playing.
    const uint64_t before = BASS_ChannelGetPosition(b, BASS_POS_BYTE);
    EXPECT_TRUE(eventually([&] { return BASS_ChannelGetPosition(b, BASS_POS_BYTE) > before; }));
}

TEST_F(AudioLayerTest, StreamsPlayFromTheLayersOwnCopyOfTheBytes)
{
    // The caller's bytes are unmapped right after the stream is made, so any
    // later read of them faults: decoding on the device thread, and seeking
    // (Ogg Vorbis is moved by reading the file again from its start).
    struct Case {
        const char* name;
        int format;
    };
    const Case cases[] = {
        {"song.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {"song.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        audio_fixtures::writeSoundFile(dir.str(c.name), 2 * 44100, 44100, 2, c.format);
        const std::string data = readWhole(dir.str(c.name));
        // Separate pages that can be taken away as a whole; a freed string's memory might still be
        // readable and hide a late access.
        void* pages = mapPages(data.size());
        ASSERT_NE(pages, nullptr);
        std::memcpy(pages, data.data(), data.size());
        const uint32_t handle = BASS_StreamCreateFile(true, pages, 0, data.size(), BASS_STREAM_PRESCAN);
        // Unmapped before the handle is checked, so the pages are released even if creating the
        // stream failed.
        unmapPages(pages, data.size());
        ASSERT_NE(handle, 0u);

        ASSERT_TRUE(BASS_ChannelPlay(handle, false));
        // A moving position shows that the device is playing the stream after the caller's pages
        // are gone.
        EXPECT_TRUE(eventually([&] { return BASS_ChannelGetPosition(handle, BASS_POS_BYTE) > 0; }));
        // Seeks while playing, and the wait below for a position beyond frame 1000 shows that
        // playing goes on from there.
        EXPECT_TRUE(BASS_ChannelSetPosition(handle, 1000 * AUDIO_FRAME_BYTES, BASS_POS_BYTE));
        EXPECT_TRUE(eventually(
            [&] { return BASS_ChannelGetPosition(handle, BASS_POS_BYTE) > 1000u * AUDIO_FRAME_BYTES; }));
        EXPECT_TRUE(BASS_StreamFree(handle));
    }
}
