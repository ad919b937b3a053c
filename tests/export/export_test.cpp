// Export of a demo whose picture turns white on a beat while its song clicks on
// that beat: the file must keep them together, whatever the start time.
#include <gtest/gtest.h>

#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_system.h"
#include "audio/song.h"
#include "demo/demo_base.h"
#include "export/export.h"
#include "fsys/source.h"
#include "platform/offscreen.h"
#include "platform/window.h"
#include "render/asset_store.h"
#include "render/material.h"
#include "render/mesh.h"
#include "render/shader.h"
#include "render/texture.h"
#include "support/temp_dir.h"
#include "sync/data.h"
#include "sync/fixed_step_player.h"
#include "sync/track.h"

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 90;
constexpr double kBpm = 120.0;
constexpr int kRowsPerBeat = 8;
// The click and the flash: beat 2, row 16, one second into the song.
constexpr int kClickRow = 16;
constexpr long kClickSample = 44100;

// Clears the screen to the grey level of the parameter "flash".
class FlashDemo : public DemoBase {
public:
    using DemoBase::DemoBase;
    void render(float, ParameterMap params) override
    {
        const float v = params["flash"];
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(v, v, v, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

// Three seconds of silence with a short loud click at kClickSample.
void writeClickSong(const std::string& path)
{
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    std::vector<float> samples(3 * 44100 * 2, 0.0f);
    for (long i = kClickSample; i < kClickSample + 64; ++i)
        samples[i * 2] = samples[i * 2 + 1] = 0.9f;
    sf_writef_float(file, samples.data(), 3 * 44100);
    sf_close(file);
}

// The flash track: 0, then 1 from the click's row for two rows, then 0.
void writeFlashTrack(const std::string& path)
{
    SyncTrack track;
    track.keys = {
        {0, 0.0f, SYNC_KEY_STEP}, {kClickRow, 1.0f, SYNC_KEY_STEP}, {kClickRow + 2, 0.0f, SYNC_KEY_STEP}};
    ASSERT_EQ(sync_save_track_file(&track, path.c_str()), 0);
}

std::vector<unsigned char> runForBytes(const std::string& command)
{
    std::vector<unsigned char> out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    unsigned char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    pclose(pipe);
    return out;
}

std::string runForText(const std::string& command)
{
    const auto bytes = runForBytes(command);
    std::string text(bytes.begin(), bytes.end());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

std::string probe(const std::string& file, const std::string& stream, const std::string& entry)
{
    return runForText("ffprobe -v error -count_frames -select_streams " + stream + " -show_entries stream=" +
                      entry + " -of default=noprint_wrappers=1:nokey=1 '" + file + "'");
}

// Index of the first stored frame whose mean grey level is above half; -1 if none.
// Every frame the file holds, none repeated or dropped to fit a frame rate.
int firstWhiteFrame(const std::string& file)
{
    const auto grey = runForBytes("ffmpeg -v error -i '" + file +
                                  "' -map 0:v -fps_mode passthrough -f rawvideo -pix_fmt gray -");
    const size_t frameBytes = kWidth * kHeight;
    for (size_t f = 0; (f + 1) * frameBytes <= grey.size(); ++f) {
        double sum = 0.0;
        for (size_t i = 0; i < frameBytes; ++i)
            sum += grey[f * frameBytes + i];
        if (sum / frameBytes > 128.0)
            return static_cast<int>(f);
    }
    return -1;
}

// Index of the first decoded sample louder than 0.3; -1 if none.
long firstLoudSample(const std::string& file)
{
    const auto bytes = runForBytes("ffmpeg -v error -i '" + file + "' -map 0:a -f f32le -ac 1 -ar 44100 -");
    const size_t count = bytes.size() / sizeof(float);
    const auto* samples = reinterpret_cast<const float*>(bytes.data());
    for (size_t i = 0; i < count; ++i) {
        if (std::fabs(samples[i]) > 0.3f)
            return static_cast<long>(i);
    }
    return -1;
}

class ExportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        setenv("BRASK_SILENT_AUDIO", "1", 1);
        offscreen::request();
        initializeSystem();
    }
    static void TearDownTestSuite() { cleanupSystem(); }

    void SetUp() override
    {
        // Track files are read relative to the working directory.
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldDir = cwd;
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        std::filesystem::create_directories("data/sync");
        writeClickSong(dir.str("click.wav"));
        writeFlashTrack("data/sync/trak_flash.track");
        fsys::setAssetSource(fsys::SOURCE_DIR, dir.str());
        window = std::make_unique<Window>(settings);
        song = std::make_unique<Song>("click.wav", kBpm, Song::SONG_STREAM, kRowsPerBeat);
        demo = std::make_unique<FlashDemo>(*window, *song, assets);
    }

    void TearDown() override
    {
        demo.reset();
        song.reset();
        window.reset();
        fsys::setAssetSource(fsys::SOURCE_DIR, "");
        ASSERT_EQ(chdir(oldDir.c_str()), 0);
    }

    // Exports frames [first, end) (end -1: all) of the timeline from `from` to `to`.
    int exportTo(const std::string& path, int fps, double from, double to, int first = 0, int end = -1)
    {
        FixedStepPlayer player(*window, fps, from, to);
        player.loadDemo(demo.get());
        player.addParameter("flash");
        Export job(*window, player, path);
        job.setFrames(first, end);
        return job.run();
    }

    TempDir dir;
    std::string oldDir;
    Settings settings = Settings(kWidth, kHeight, false, false, "brask export test");
    MaterialStore materials;
    TextureStore textures;
    ShaderMap shaders;
    MeshStore meshes;
    AssetStore assets{materials, textures, shaders, meshes};
    std::unique_ptr<Window> window;
    std::unique_ptr<Song> song;
    std::unique_ptr<FlashDemo> demo;
};

} // namespace

TEST_F(ExportTest, FlashAndClickLandWithinOneFrameOfEachOther)
{
    // Start times off the beat grid and off the frame grid: an exporter that
    // shifted sound or pictures by the start, by a frame or by the device's
    // latency would pull the two apart.
    struct Case {
        const char* name;
        int fps;
        double from;
    };
    for (const Case c : {Case{"a.mp4", 30, 0.0}, Case{"b.mp4", 30, 0.25}, Case{"c.mkv", 24, 0.6}}) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.str(c.name);
        ASSERT_EQ(exportTo(file, c.fps, c.from, 2.0), 0);
        const int white = firstWhiteFrame(file);
        const long click = firstLoudSample(file);
        ASSERT_GE(white, 0);
        ASSERT_GE(click, 0);
        // The first frame at or after the click's song time turns white.
        EXPECT_EQ(white, static_cast<int>(std::ceil((1.0 - c.from) * c.fps - 1e-9)));
        EXPECT_NEAR(static_cast<double>(white) / c.fps, static_cast<double>(click) / 44100.0, 1.0 / c.fps);
    }
}

TEST_F(ExportTest, FileHasTheTimelinesFramesAndSoundOfTheSameLength)
{
    const std::string file = dir.str("out.mp4");
    ASSERT_EQ(exportTo(file, 30, 0.25, 2.0), 0);
    EXPECT_FALSE(std::filesystem::exists(file + ".part"));
    EXPECT_EQ(probe(file, "v:0", "codec_name"), "h264");
    EXPECT_EQ(probe(file, "a:0", "codec_name"), "aac");
    EXPECT_EQ(probe(file, "v:0", "width"), "160");
    EXPECT_EQ(probe(file, "v:0", "height"), "90");
    // 1.75 s at 30 fps: frames 0 to 52, the last one starting before the end.
    EXPECT_EQ(probe(file, "v:0", "nb_read_frames"), "53");
    const double video = std::stod(probe(file, "v:0", "duration"));
    const double audio = std::stod(probe(file, "a:0", "duration"));
    EXPECT_NEAR(video, 53.0 / 30.0, 1e-3);
    EXPECT_NEAR(audio, video, 1.0 / 30.0);
}

TEST_F(ExportTest, SoundAloneIsTheSongsExactSampleRange)
{
    // Frames 10 to 39 at 30 fps from 0.25 s: song time 0.5833... to 1.5833...
    const std::string file = dir.str("sound.wav");
    ASSERT_EQ(exportTo(file, 30, 0.25, 2.0, 10, 40), 0);
    SF_INFO info{};
    SNDFILE* wav = sf_open(file.c_str(), SFM_READ, &info);
    ASSERT_NE(wav, nullptr);
    std::vector<float> samples(static_cast<size_t>(info.frames) * info.channels);
    sf_readf_float(wav, samples.data(), info.frames);
    sf_close(wav);
    const long start = 11025 + 10 * 44100 / 30;
    const long end = 11025 + 40 * 44100 / 30;
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.frames, end - start);
    long loud = -1;
    for (long i = 0; i < info.frames && loud < 0; ++i) {
        if (samples[i * 2] > 0.5f)
            loud = i;
    }
    EXPECT_EQ(loud, kClickSample - start);
}

TEST_F(ExportTest, AnEmptyRangeIsAnErrorNamingTheCause)
{
    struct Case {
        double from;
        double to;
        int first;
        int end;
        const char* message;
    };
    const Case cases[] = {
        {0.0, 1.0, 30, 40, "Can't export frames 30 to 40: the timeline has frames 0 to 29"},
        {5.0, -1.0, 0, -1, "Can't export from 5.000 s: the song is only 3.000 s long"},
    };
    for (const Case& c : cases) {
        try {
            exportTo(dir.str("none.mp4"), 30, c.from, c.to, c.first, c.end);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const ExportError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // Neither the file nor the export's lock or temporary files are left.
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        entries += entry.path().filename().string().find(".brask-tmp-") != std::string::npos;
    EXPECT_EQ(entries, 0u);
    EXPECT_FALSE(std::filesystem::exists(dir.str("none.mp4")));
}
