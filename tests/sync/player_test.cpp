// The players on a real window and a real song (the audio layer's silent device):
// parameters from tracks, the frame calls into the demo, Escape, the end of the
// song, and the debug player's transport.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "support/audio_fixtures.h"
#include "support/eventually.h"
#include "audio/song.h"
#include "demo/demo_base.h"
#include "fsys/source.h"
#include "platform/window.h"
#include "render/asset_store.h"
#include "render/material.h"
#include "render/mesh.h"
#include "render/shader.h"
#include "render/texture.h"
#include "support/silent_audio_test.h"
#include "sync/debug_player.h"
#include "core/parameter_map.h"
#include "platform/window_overlay.h"
#include "sync/release_player.h"
#include "track/track.h"
#include "track/track_editor.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

// Runs release and debug players against one window, one song and a demo that records its calls,
// and checks what the players hand over. A test loads the recording demo into a player, then
// either evaluates tracks with updateSyncParams at a row it chooses, or draws the window, which
// drives the player's update and draw and through them the demo. Players register with the window
// when constructed, so the window has to outlive them. The track files sit under data/sync in a
// temporary working directory, and most are written before the player that reads them exists. The
// last part queues key events and edits keys through the track editor.
void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Silence of the given length as a 16-bit stereo WAV file.
void writeTrack(const std::string& path, std::vector<SyncKey> keys)
{
    // The directory must exist already, which SetUp sees to for data/sync. A failed ASSERT leaves
    // only this helper, so the calling test is marked failed but still runs on.
    const SyncTrack track{path, std::move(keys)};
    ASSERT_EQ(sync_save_track_file(&track, path.c_str()), 0) << path;
}

// Empty stores: the players never reach the demo's assets.
struct EmptyAssets {
    MaterialStore materials;
    TextureStore textures;
    ShaderMap shaders;
    MeshStore meshes;
    // Built from the four stores above, so it has to stay declared after them: members are
    // constructed in declaration order and destroyed in reverse.
    AssetStore store{materials, textures, shaders, meshes};
};

// A demo that writes down what the player asks of it, and scribbles on the
// map it is given to show that the map is its own copy.
class RecordingDemo : public DemoBase {
public:
    RecordingDemo(Window& window, Song& song, AssetStore& assets)
        : DemoBase(window, song, assets)
    {
    }
    void update(Window& w, float time) override
    {
        calls.push_back("update");
        times.push_back(time);
        updateWindow = &w;
    }
    void render(float time, ParameterMap params) override
    {
        calls.push_back("render");
        times.push_back(time);
        // The copy is recorded before the two writes below, so `seen` holds what the player passed
        // in and none of the demo's own changes.
        seen.push_back(params);
        params["fade"] = 99.0f;
        params["demo_only"] = 1.0f;
    }

    // Each update or render appends one entry to both `calls` and `times`, so the same index
    // describes the same call. `seen` grows only on render: two frames give four calls, four times
    // and two maps.
    std::vector<std::string> calls;
    std::vector<float> times;
    std::vector<ParameterMap> seen;
    Window* updateWindow = nullptr;
};

// The debug player with the release-mode check skipped; the engine's own
// DebugPlayer constructor refuses to run in release mode.
class TestDebugPlayer : public DebugPlayer {
public:
    explicit TestDebugPlayer(Window& win)
        : DebugPlayer(win, SkipReleaseCheck{})
    {
    }
};

// A release player whose sync source could not be made.
class SourcelessPlayer : public ReleasePlayer {
public:
    explicit SourcelessPlayer(Window& win)
        : ReleasePlayer(win)
    {
        // The base constructor has finished by now, so the player is set up and registered like
        // any other and lacks nothing but its source.
        syncSource.reset();
    }
};

// Every test starts with a fresh window, a stopped song and a demo, but no player. The song's 120
// bpm and 8 rows per beat make 16 rows per second, so its 6 seconds span 96 rows and 12 beats; the
// expected rows, beats and times in the tests follow from these numbers.
class PlayerTest : public SilentAudioTest {
protected:
    void SetUp() override
    {
        SilentAudioTest::SetUp();
        // Track files are read relative to the working directory.
        enterDirectory();
        // Has to come after enterDirectory, since the path is relative and would otherwise be made
        // in the directory the tests were started from.
        std::filesystem::create_directories("data/sync");
        audio_fixtures::writeSilence(dir.str("short.wav"), 0.3);
        audio_fixtures::writeSilence(dir.str("long.wav"), 6.0);
        window = std::make_unique<Window>(settings);
        // Opened by its relative name, so the WAV must have been written and the working directory
        // changed first. The demo on the next line takes references to both the window and this
        // song and is therefore made last.
        song = std::make_unique<Song>("long.wav", 120, Song::SONG_STREAM, 8);
        demo = std::make_unique<RecordingDemo>(*window, *song, assets.store);
    }

    void TearDown() override
    {
        // Reverse of the order in SetUp: the demo was given references to the song and the window
        // and must go before them. Players are locals of the test bodies, so they are gone before
        // this runs, while their window still exists.
        demo.reset();
        song.reset();
        window.reset();
        SilentAudioTest::TearDown();
    }

    // Pumps (at most `seconds`) until `seen` holds; answers whether it did.
    bool pumpUntil(const std::function<bool()>& seen, double seconds = 2.0)
    {
        // The deadline is measured on the engine's clock. The answer of processEvents is ignored,
        // so a request to end the loop does not cut the wait short.
        const double end = getTime() + seconds;
        while (getTime() < end) {
            if (seen())
                return true;
            window->processEvents();
            sleepMs(5);
        }
        // One last look after the deadline, so a condition met by the final round of events still
        // counts.
        return seen();
    }

    EmptyAssets assets;
    // The title is what the Escape test searches for with xdotool; change both together.
    Settings settings = Settings(160, 120, false, false, "brask player test");
    std::unique_ptr<Window> window;
    std::unique_ptr<Song> song;
    std::unique_ptr<RecordingDemo> demo;
};

} // namespace

TEST_F(PlayerTest, ConstructionRegistersAndDestructionUnregisters)
{
    auto first = std::make_unique<ReleasePlayer>(*window);
    EXPECT_EQ(window->getPlayer(), first.get());
    // The window keeps a single player, the one registered last. The second therefore displaces
    // the first, and the first's destructor must not clear a registration that is no longer its
    // own.
    auto second = std::make_unique<ReleasePlayer>(*window);
    EXPECT_EQ(window->getPlayer(), second.get());
    // Destroying a player that is no longer registered leaves the window alone.
    first.reset();
    EXPECT_EQ(window->getPlayer(), second.get());
    second.reset();
    EXPECT_EQ(window->getPlayer(), nullptr);
    window->draw(); // no player: nothing happens
}

TEST_F(PlayerTest, OwnMapWithoutTrackFileGivesZeroAndTheBuiltIns)
{
    ReleasePlayer player(*window);
    player.loadDemo(demo.get());
    player.addParameter("fade");
    song->latency = 0.0;
    // With latency at zero the audible time equals the position sought. The row passed below is
    // deliberately unrelated: row 5 would be 0.625 beats, so a p_beat of 4 shows that the beat
    // comes from the song and not from the row.
    song->seek(2.0);
    ParameterMap& own = *player.getParameterMap();
    const double before = getTime();
    player.updateSyncParams(5.0, own);
    const double after = getTime();

    EXPECT_EQ(own.size(), 3u);
    EXPECT_EQ(own.at("fade"), 0.0f);
    // The map stores floats, so the bounds are rounded to float as well; comparing against the
    // unrounded doubles could fail by the rounding alone.
    EXPECT_GE(own.at("p_time"), float(before));
    EXPECT_LE(own.at("p_time"), float(after));
    EXPECT_FLOAT_EQ(own.at("p_beat"), 4.0f); // 2 s at 120 bpm
    EXPECT_FLOAT_EQ(own.at("p_beat"), float(song->getBeat()));
}

TEST_F(PlayerTest, OwnMapTakesTheTrackValueAtTheRow)
{
    writeTrack("data/sync/trak_fade.track", {{0, 0, SYNC_KEY_LINEAR}, {10, 1, SYNC_KEY_LINEAR}});
    ReleasePlayer player(*window);
    player.loadDemo(demo.get());
    player.addParameter("fade");
    // A quarter of the way from row 0 to row 10 on a linear key gives 0.25. Row 12 lies behind the
    // last key, where the value stays at that key's 1.
    player.updateSyncParams(2.5, *player.getParameterMap());
    EXPECT_FLOAT_EQ(player.getParameterMap()->at("fade"), 0.25f);
    player.updateSyncParams(12.0, *player.getParameterMap());
    EXPECT_FLOAT_EQ(player.getParameterMap()->at("fade"), 1.0f);
}

TEST_F(PlayerTest, BuiltInsWinOverTracksOfTheSameName)
{
    writeTrack("data/sync/trak_p_time.track", {{0, 1000, SYNC_KEY_STEP}});
    writeTrack("data/sync/trak_p_beat.track", {{0, 1000, SYNC_KEY_STEP}});
    ReleasePlayer player(*window);
    player.loadDemo(demo.get());
    player.addParameter("p_time");
    player.addParameter("p_beat");
    player.updateSyncParams(1.0, *player.getParameterMap());
    // Had the tracks won, both values would be exactly 1000. The beat cannot come near that, as
    // the song has 12 beats; the time check relies on the engine's clock reading less than 1000
    // seconds.
    EXPECT_LT(player.getParameterMap()->at("p_time"), 1000.0f);
    EXPECT_LT(player.getParameterMap()->at("p_beat"), 1000.0f);
}

TEST_F(PlayerTest, AnotherMapNamesTheTracksAndReceivesTheBuiltIns)
{
    writeTrack("data/sync/trak_fade.track", {{0, 0, SYNC_KEY_LINEAR}, {10, 1, SYNC_KEY_LINEAR}});
    ReleasePlayer player(*window);
    player.loadDemo(demo.get());
    player.addParameter("kept");
    setParamValue(*player.getParameterMap(), "kept", 7.0f);
    ParameterMap other{{"fade", 42.0f}, {"x", 5.0f}};
    // The passed map supplies only the names. Values go to the player's own map, so fade becomes
    // 0.5 there at row 5 while the 42 in `other` stays, and x, having no track, becomes 0. The
    // built-ins go the other way, into `other`, which grows from two entries to four.
    player.updateSyncParams(5.0, other);

    const ParameterMap& own = *player.getParameterMap();
    EXPECT_EQ(own.size(), 3u);
    EXPECT_FLOAT_EQ(own.at("fade"), 0.5f);
    EXPECT_EQ(own.at("x"), 0.0f);
    EXPECT_EQ(own.at("kept"), 7.0f); // not named in `other`: untouched
    EXPECT_FALSE(checkParamExists(*player.getParameterMap(), "p_time"));
    EXPECT_EQ(other.size(), 4u);
    EXPECT_EQ(other.at("fade"), 42.0f);
    EXPECT_TRUE(other.count("p_time") && other.count("p_beat"));
}

TEST_F(PlayerTest, NothingHappensWithoutADemo)
{
    writeTrack("data/sync/trak_fade.track", {{0, 3, SYNC_KEY_STEP}});
    ReleasePlayer player(*window);
    player.addParameter("fade");
    // An evaluated track would give 3 here, and the built-ins would raise the size to 3. A value
    // of 0 and a size of 1 show that the call returned before doing either.
    player.updateSyncParams(5.0, *player.getParameterMap());
    EXPECT_EQ(player.getParameterMap()->size(), 1u);
    EXPECT_EQ(player.getParameterMap()->at("fade"), 0.0f);
    player.play();
    player.draw();
    player.update(); // the release player's end test needs a demo; without one it does nothing
    EXPECT_TRUE(window->processEvents());
}

TEST_F(PlayerTest, WithoutSyncSourceEveryParameterIsZero)
{
    writeTrack("data/sync/trak_fade.track", {{0, 3, SYNC_KEY_STEP}});
    SourcelessPlayer player(*window);
    player.loadDemo(demo.get());
    player.addParameter("fade");
    // Starting from 8 tells a written zero apart from a value left alone, and the 3 in the track
    // file tells it apart from a track that was read after all. The built-ins do not depend on the
    // source and still arrive.
    setParamValue(*player.getParameterMap(), "fade", 8.0f);
    player.updateSyncParams(5.0, *player.getParameterMap());
    EXPECT_EQ(player.getParameterMap()->at("fade"), 0.0f);
    EXPECT_TRUE(player.getParameterMap()->count("p_time"));
}

TEST_F(PlayerTest, AddKeepsAPresentValueAndRemoveWarnsWhenAbsent)
{
    ReleasePlayer player(*window);
    ParameterMap& own = *player.getParameterMap();
    player.addParameter("glow");
    setParamValue(own, "glow", 3.0f);
    // Adding a name again must not reset it to zero, or a parameter registered twice would lose
    // its current value.
    player.addParameter("glow");
    EXPECT_EQ(own.size(), 1u);
    EXPECT_EQ(own.at("glow"), 3.0f);

    ::testing::internal::CaptureStderr();
    player.removeParameter("nothere");
    EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                HasSubstr("WARNING: Trying to remove non-existent parameter nothere"));
    EXPECT_EQ(own.size(), 1u);

    player.removeParameter("glow");
    EXPECT_TRUE(own.empty());
    player.addParameter("a");
    player.addParameter("b");
    player.clearParameters();
    EXPECT_TRUE(own.empty());
}

TEST_F(PlayerTest, DrawHandsTheDemoACopyAfterItsUpdate)
{
    ReleasePlayer player(*window);
    player.loadDemo(demo.get());
    player.addParameter("fade");
    setParamValue(*player.getParameterMap(), "fade", 0.5f);
    const double before = getTime();
    // Drawing does not evaluate tracks: the demo gets the map as it stands, which is why the maps
    // seen below hold fade alone, without p_time and p_beat.
    window->draw(); // the player's update, then its draw
    window->draw();
    const double after = getTime();

    EXPECT_THAT(demo->calls, ElementsAre("update", "render", "update", "render"));
    EXPECT_EQ(demo->updateWindow, window.get());
    ASSERT_EQ(demo->seen.size(), 2u);
    // What the demo wrote into its copy in the first frame is gone in the second.
    for (const ParameterMap& seen : demo->seen)
        EXPECT_THAT(seen, UnorderedElementsAre(std::pair<const std::string, float>("fade", 0.5f)));
    // The demo also added an entry to its copy, so a size of 1 shows that nothing leaked back into
    // the player's map.
    EXPECT_EQ(player.getParameterMap()->size(), 1u);
    // Update and render of one frame get the same clock time.
    EXPECT_EQ(demo->times[0], demo->times[1]);
    for (float t : demo->times) {
        EXPECT_GE(t, float(before));
        EXPECT_LE(t, float(after));
    }
}

TEST_F(PlayerTest, LoadingNullDetachesTheDemo)
{
    ReleasePlayer player(*window);
    player.loadDemo(demo.get());
    EXPECT_EQ(player.getCurrentDemo(), demo.get());
    ::testing::internal::CaptureStderr();
    player.loadDemo(nullptr);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(
        err,
        HasSubstr(
            "WARNING: Loading a NULL demo to DemoPlayer\nDemoPlayer: loaded demo 0x0000000000000000\n"));
    EXPECT_EQ(player.getCurrentDemo(), nullptr);

    // The song's time is the decoding position less the latency, so only with zero latency does an
    // unstarted song read exactly 0.
    song->latency = 0.0;
    player.draw();
    player.play();
    // Gives a song started by mistake time to move; checking at once could pass even if play had
    // started it.
    sleepMs(100);
    EXPECT_TRUE(demo->calls.empty());
    EXPECT_EQ(song->getTime(), 0.0); // not started
}

TEST_F(PlayerTest, LoadDemoLogsTheAddressAndPlayStartsTheSong)
{
    ReleasePlayer player(*window);
    ::testing::internal::CaptureStderr();
    player.loadDemo(demo.get());
    // The text takes 26 characters up to and including 0x, then 16 digits, a newline and the
    // terminator: 44 bytes on a 64-bit platform.
    char expected[64];
    std::snprintf(expected, sizeof expected, "DemoPlayer: loaded demo 0x%016" PRIxPTR "\n",
                  reinterpret_cast<uintptr_t>(demo.get()));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), expected);
    song->latency = 0.0;
    player.play();
    EXPECT_TRUE(eventually([&] { return song->getTime() > 0.05; }));
}

TEST_F(PlayerTest, DestroyingEitherSideDetachesIt)
{
    auto player = std::make_unique<ReleasePlayer>(*window);
    auto other = std::make_unique<RecordingDemo>(*window, *song, assets.store);
    player->loadDemo(other.get());
    other.reset(); // the demo goes first: the player forgets it
    EXPECT_EQ(player->getCurrentDemo(), nullptr);
    player->draw();

    // Switching demos detaches from the old one, which may then die alone.
    auto third = std::make_unique<RecordingDemo>(*window, *song, assets.store);
    player->loadDemo(third.get());
    player->loadDemo(demo.get());
    third.reset();
    EXPECT_EQ(player->getCurrentDemo(), demo.get());
    // The player goes first: the demo no longer calls back into it.
    player.reset();
    demo.reset();
}

TEST_F(PlayerTest, EscapeThroughUpdateEndsTheLoop)
{
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xdotool is not installed";
    ReleasePlayer player(*window);
    // Baseline without the key: one update must leave the loop running, or the end seen later
    // would prove nothing about Escape.
    player.update();
    ASSERT_TRUE(window->processEvents()) << "the loop ended without Escape";

    ASSERT_EQ(std::system("xdotool search --sync --name '^brask player test$' windowfocus --sync"), 0);
    // The key is sent to whichever window has the keyboard focus, so pressing it before SDL
    // reports focus could lose it.
    ASSERT_TRUE(pumpUntil([] { return SDL_GetKeyboardFocus() != nullptr; })) << "no keyboard focus";
    ASSERT_EQ(std::system("xdotool keydown Escape"), 0);
    // The press and the release are sent separately because the key has to be down still when the
    // player's update runs.
    const bool held = pumpUntil([&] { return window->keyDown(SDL_SCANCODE_ESCAPE); });
    if (held)
        player.update();
    const bool running = window->processEvents();
    // Released before the assertions on the outcome, since a fatal failure would return from the
    // test and leave Escape pressed on the display for whatever runs next.
    ASSERT_EQ(std::system("xdotool keyup Escape"), 0);
    ASSERT_TRUE(held) << "Escape never reached the window";
    EXPECT_FALSE(running);
}

TEST_F(PlayerTest, ReleasePlayerEndsTheLoopWithinTheLastHundredthOfASecond)
{
    ReleasePlayer player(*window);
    player.loadDemo(demo.get());
    song->latency = 0.0;
    const double length = song->getLength();
    // The two positions bracket the limit of 0.01 s: with a 6-second song, 5.98 must keep the loop
    // running and 5.995 must end it.
    song->seek(length - 0.02);
    window->draw();
    EXPECT_TRUE(window->processEvents());
    song->seek(length - 0.005);
    window->draw();
    EXPECT_FALSE(window->processEvents());
}

TEST_F(PlayerTest, ReleasePlayerEndsTheLoopWithAnOutputLatencyAboveAHundredth)
{
    // The decoding position stops at the length, so with 50 ms of output latency the
    // audible time never passes length - 0.05: the end comes once all is decoded.
    ReleasePlayer player(*window);
    player.loadDemo(demo.get());
    song->latency = 0.05;
    const double length = song->getLength();
    // With a 6-second song this is decoded up to 5.9 and audible at 5.85, so it goes on. At the
    // full length the audible time is 5.95, still 0.05 short, and a test on audible time alone
    // would keep the loop running for good.
    song->seek(length - 0.1);
    window->draw();
    EXPECT_TRUE(window->processEvents());
    song->seek(length);
    window->draw();
    EXPECT_FALSE(window->processEvents());
}

TEST_F(PlayerTest, ReleasePlayerEndsTheLoopWhenAShortSongIsOver)
{
    // Song, demo and player are declared in this order so that they are destroyed in reverse, each
    // before what it was given.
    Song shortSong("short.wav", 120, Song::SONG_STREAM, 8);
    RecordingDemo shortDemo(*window, shortSong, assets.store);
    ReleasePlayer player(*window);
    player.loadDemo(&shortDemo);
    player.play();
    const double started = getTime();
    int frames = 0;
    // The five-second limit only guards against a loop that does not end; the song lasts 0.3 s. At
    // roughly 5 ms or more per frame it allows some 60 frames at most, and the check for more than
    // five catches a loop that ended at once.
    while (window->processEvents() && getTime() - started < 5.0) {
        player.updateSyncParams(shortSong.getRow(), *player.getParameterMap());
        window->draw();
        ++frames;
        sleepMs(5);
    }
    EXPECT_LT(getTime() - started, 5.0) << "the loop did not end";
    EXPECT_GT(frames, 5);
    EXPECT_GE(shortSong.getTime(), shortSong.getLength() - 0.01f);
}

TEST_F(PlayerTest, ReleaseTimeIsTheClockEvenWhileTheSongIsPaused)
{
    ReleasePlayer player(*window);
    player.loadDemo(demo.get());
    DemoPlayer& base = player;
    const double before = getTime();
    const float t = base.getTime();
    EXPECT_GE(t, float(before));
    EXPECT_LE(t, float(getTime()));
    player.updateSyncParams(0.0, *player.getParameterMap());
    const float first = player.getParameterMap()->at("p_time");
    // Far longer than the rounding step of a float holding the clock, so the two readings cannot
    // round to the same value.
    sleepMs(30);
    player.updateSyncParams(0.0, *player.getParameterMap());
    EXPECT_GT(player.getParameterMap()->at("p_time"), first);
}

TEST_F(PlayerTest, DebugPlayerRefusesReleaseMode)
{
    // Uses the engine's own DebugPlayer, since TestDebugPlayer skips the very check wanted here.
    // The constructor exits the process, so it runs in a child; under the threadsafe style set in
    // the test main, that child runs this test afresh, SetUp included.
    EXPECT_EXIT(
        {
            Window w(settings);
            DebugPlayer player(w);
        },
        ::testing::ExitedWithCode(1), "Do NOT use DebugPlayer in Release mode!");
}

TEST_F(PlayerTest, DebugPlayerTogglesPausesAndResumes)
{
    TestDebugPlayer player(*window);
    player.loadDemo(demo.get());
    player.togglePlaying();
    // Adding the latency back gives the decoding position, so the wait does not depend on how much
    // latency the device reports.
    EXPECT_TRUE(eventually([&] { return player.getSongPos() + song->latency > 0.1; }));
    const double playingAt = player.getSongPos();
    EXPECT_GT(playingAt + song->latency, 0.1);

    player.togglePlaying();
    const double pausedAt = player.getSongPos();
    sleepMs(100);
    EXPECT_EQ(player.getSongPos(), pausedAt);
    EXPECT_EQ(player.getTime(), float(pausedAt));
    // Under the debug player p_time is song time: it stands still while paused.
    player.updateSyncParams(0.0, *player.getParameterMap());
    EXPECT_EQ(player.getParameterMap()->at("p_time"), float(pausedAt));

    // Taken before the toggle, so the time measured from here is at least as long as the song has
    // played. Paused at 0.12 and read 60 ms later, the song may stand at 0.181 at most, including
    // the millisecond of tolerance; a skip ahead would exceed that.
    const double resumedAt = getTime();
    player.togglePlaying();
    EXPECT_TRUE(eventually([&] { return player.getSongPos() > pausedAt + 0.05; }));
    const double resumed = player.getSongPos();
    // Continued, not restarted or skipped ahead.
    EXPECT_LE(resumed, pausedAt + (getTime() - resumedAt) + 1e-3);

    player.pause();
    // The second call must leave the song paused; if pause worked as a toggle, the position would
    // move during the sleep below.
    player.pause();
    const double held = player.getSongPos();
    sleepMs(60);
    EXPECT_EQ(player.getSongPos(), held);
    player.togglePlaying(); // after pause() the toggle plays
    EXPECT_TRUE(eventually([&] { return player.getSongPos() > held; }));
}

TEST_F(PlayerTest, DebugPlayerSeeksBySecondsAndRows)
{
    TestDebugPlayer player(*window);
    player.loadDemo(demo.get());
    // 120 bpm, 8 rows per beat: row 64 is 4.0 s; the answer is the audible row.
    EXPECT_NEAR(player.seekToRow(64.0), 64.0 - 16.0 * song->latency, 1e-3);
    // Setting the latency to zero exposes the decoding position, which the seek must have put at
    // 64 / 16 = 4.0 s. The latency is read afresh on each query, so changing it does not move the
    // song.
    song->latency = 0.0;
    EXPECT_NEAR(song->getTime(), 4.0, 1e-4);
    song->latency = 0.05;
    EXPECT_NEAR(player.seekTo(3.0), 2.95, 1e-4);
    EXPECT_NEAR(player.getSongPos(), 2.95, 1e-4);
    EXPECT_FLOAT_EQ(player.getTime(), float(song->getTime()));
}

TEST_F(PlayerTest, DebugPlayerNoOpsChangeNothing)
{
    TestDebugPlayer player(*window);
    player.loadDemo(demo.get());
    player.addParameter("fade");
    player.seekTo(1.0);
    const double pos = player.getSongPos();
    const ParameterMap before = *player.getParameterMap();
    player.connectSyncEditor();
    // Row 32 would be 2.0 s. The song was sought to 1.0 s, so a player that followed this call
    // would show up in the position check.
    player.updateSyncTime(32.0);
    player.updateUI();
    player.update();
    sleepMs(50);
    EXPECT_EQ(player.getSongPos(), pos);
    EXPECT_EQ(*player.getParameterMap(), before);
    EXPECT_TRUE(window->processEvents());

    // Without a demo every operation answers 0 and touches nothing.
    TestDebugPlayer empty(*window);
    empty.togglePlaying();
    empty.pause();
    EXPECT_EQ(empty.getSongPos(), 0.0);
    EXPECT_EQ(empty.getTime(), 0.0f);
    EXPECT_EQ(empty.seekTo(2.0), 0.0);
    EXPECT_EQ(empty.seekToRow(8.0), 0.0);
    EXPECT_EQ(player.getSongPos(), pos);
}

TEST_F(PlayerTest, TheVariantsSlotsRunThroughADemoPlayerPointer)
{
    TestDebugPlayer debug(*window);
    debug.loadDemo(demo.get());
    song->seek(2.0);
    DemoPlayer* asBase = &debug;
    window->registerPlayer(asBase);
    // One frame gives two entries, update and render. The song rests at 2 s less its latency, and
    // equality with that shows the debug player's own clock was used although the window holds
    // only a base pointer.
    window->draw();
    ASSERT_EQ(demo->times.size(), 2u);
    EXPECT_EQ(demo->times[0], float(song->getTime())); // the debug player's clock: song time
    asBase->updateSyncTime(1.0);
}

TEST(ParameterMapCommands, KeysValuesAndPresence)
{
    ParameterMap map{{"a", 1.5f}, {"b", -2.0f}};
    // The leftover entry must disappear, and the second call must again give two keys and not
    // four: the vector is replaced, not appended to.
    std::vector<std::string> keys{"stale"};
    EXPECT_EQ(getParamKeys(map, keys), 0);
    EXPECT_THAT(keys, UnorderedElementsAre("a", "b"));
    EXPECT_EQ(getParamKeys(map, keys), 0);
    EXPECT_EQ(keys.size(), 2u);

    EXPECT_TRUE(checkParamExists(map, "a"));
    EXPECT_FALSE(checkParamExists(map, "c"));
    EXPECT_EQ(getParamValue(map, "b"), -2.0);
    // Reading an absent name answers 0 without inserting it, which the size check after it
    // confirms; a plain subscript on the map would have added an entry.
    EXPECT_EQ(getParamValue(map, "c"), 0.0);
    EXPECT_EQ(map.size(), 2u);
    setParamValue(map, "c", 0.25f);
    setParamValue(map, "a", 4.0f);
    EXPECT_EQ(map.at("c"), 0.25f);
    EXPECT_EQ(map.at("a"), 4.0f);
}

// --- authoring: the editor model behind the debug player, jumps, loop, keys ---

namespace {

// Shown over the window so that it hands over its events, as the editor does.
class EventTaker : public WindowOverlay {
public:
    void handleEvent(const SDL_Event&) override { }
    void beginFrame() override { }
    void drawOverlay() override { }
    bool wantsKeyboard() const override { return typing; }
    bool typing = false;
};

// Both events are in the queue before the window looks at it, so the key is already up again when
// the player updates. SDL_PushEvent does not change SDL's keyboard state, so only code that
// handles the events themselves can notice the tap or its modifiers.
void pushKey(SDL_Scancode key, Uint16 modifiers = KMOD_NONE)
{
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = key;
    event.key.keysym.mod = modifiers;
    event.key.state = SDL_PRESSED;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    event.type = SDL_KEYUP; // released within the same frame: a tap
    event.key.state = SDL_RELEASED;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

std::string readText(const std::filesystem::path& path)
{
    // A file that cannot be opened reads as an empty string, so the caller's text check fails and
    // not this helper.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

TEST_F(PlayerTest, EditorKeysReachTheNextEvaluationWithoutAReload)
{
    writeTrack("data/sync/trak_fade.track", {{0, 0, SYNC_KEY_LINEAR}, {10, 1, SYNC_KEY_LINEAR}});
    TestDebugPlayer player(*window);
    player.loadDemo(demo.get());
    player.addParameter("zoom");
    player.addParameter("fade");
    player.connectSyncEditor();
    TrackEditor& editor = *player.getEditor();
    ASSERT_EQ(editor.trackCount(), 2);
    EXPECT_EQ(editor.track(0).name, "fade") << "columns in name order";
    EXPECT_EQ(editor.track(1).name, "zoom");
    EXPECT_EQ(editor.track(0).keys.size(), 2u) << "the keys of the track file";

    ParameterMap& own = *player.getParameterMap();
    // The step key holds 3 from row 4 until the next key at row 10, so row 5 gives 3. Undo brings
    // back the straight line, which is 0.5 there.
    ASSERT_TRUE(editor.setKey(0, 4, 3.0f, SYNC_KEY_STEP));
    player.updateSyncParams(5.0, own);
    EXPECT_FLOAT_EQ(own.at("fade"), 3.0f);
    ASSERT_TRUE(editor.undo());
    player.updateSyncParams(5.0, own);
    EXPECT_FLOAT_EQ(own.at("fade"), 0.5f);

    // A parameter added later joins the editor on the next frame.
    player.addParameter("glow");
    player.updateUI();
    // Index 2 is behind zoom although glow sorts before it: a late track is appended, and the
    // indexes of the existing ones stay valid.
    EXPECT_EQ(editor.findTrack("glow"), 2);
    EXPECT_EQ(editor.findTrack("p_time"), -1) << "built-ins have no track";
}

TEST_F(PlayerTest, JumpsLandOnTheRowShownWithTheLatencyAccountedFor)
{
    TestDebugPlayer player(*window);
    player.loadDemo(demo.get());
    song->latency = 0.05; // 0.8 rows at 120 bpm, 8 rows per beat
    for (const double row : {0.0, 1.0, 17.0, 64.0}) {
        // Unlike seekToRow, which answers a row earlier by the latency, the jump makes up for it.
        // Row 17 is 1.0625 s, so the song has to be decoding at 1.1125 s for that row to be
        // audible.
        EXPECT_NEAR(player.jumpToRow(row), row, 1e-3);
        EXPECT_NEAR(player.getAudibleRow(), row, 1e-3);
    }
    // Clamped to the song: 6 s is 96 rows, the last one whose sound is in the song is 95.
    EXPECT_NEAR(player.jumpToRow(-20.0), 0.0, 1e-3);
    // With 0.05 s of latency the last audible moment is 5.95 s, or row 95.2, which leaves 95 as
    // the last whole row.
    EXPECT_NEAR(player.jumpToRow(1000.0), 95.0, 1e-3);
}

TEST_F(PlayerTest, TransportKeysAreTakenAsEventsEvenWhenTappedWithinAFrame)
{
    TestDebugPlayer player(*window);
    player.loadDemo(demo.get());
    player.setRowsPerPattern(32);
    EventTaker taker;
    window->setOverlay(&taker);
    struct Step {
        SDL_Scancode key;
        Uint16 modifiers;
        double row; // audible afterwards
    };
    // The rows are cumulative, each step starting where the one before ended, so the order
    // matters: 8, then 32 more to 40, then single rows and a beat back to 32.
    const Step steps[] = {
        {SDL_SCANCODE_RIGHT, KMOD_NONE, 8.0},    // a beat
        {SDL_SCANCODE_RIGHT, KMOD_LSHIFT, 40.0}, // a pattern
        {SDL_SCANCODE_DOWN, KMOD_NONE, 41.0},    // a row while paused
        {SDL_SCANCODE_UP, KMOD_NONE, 40.0},      {SDL_SCANCODE_LEFT, KMOD_NONE, 32.0},
        {SDL_SCANCODE_RIGHT, KMOD_LCTRL, 32.0}, // the editor's: no jump
        {SDL_SCANCODE_END, KMOD_NONE, 95.0},     {SDL_SCANCODE_HOME, KMOD_NONE, 0.0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(SDL_GetScancodeName(step.key));
        pushKey(step.key, step.modifiers);
        // The window must collect the events before the player's update can act on them; swapped,
        // each key would take effect one step late.
        window->processEvents();
        player.update();
        EXPECT_NEAR(player.getAudibleRow(), step.row, 1e-3);
    }
    // While the tools take the keyboard (typing a value) the transport keeps still.
    taker.typing = true;
    // Home left the song at row 0, so a key acted on would show as row 8.
    pushKey(SDL_SCANCODE_RIGHT);
    window->processEvents();
    player.update();
    EXPECT_NEAR(player.getAudibleRow(), 0.0, 1e-3);
    taker.typing = false;

    pushKey(SDL_SCANCODE_SPACE);
    window->processEvents();
    player.update();
    EXPECT_TRUE(player.isPlaying());
    pushKey(SDL_SCANCODE_SPACE);
    window->processEvents();
    player.update();
    EXPECT_FALSE(player.isPlaying());
    // The overlay is a local of this test while the window lives until TearDown, so the pointer
    // has to be cleared before the overlay is destroyed.
    window->setOverlay(nullptr);
}

TEST_F(PlayerTest, TheLoopPlaysItsRowsAgain)
{
    TestDebugPlayer player(*window);
    player.loadDemo(demo.get());
    player.setLoop(16, 8); // either order
    EXPECT_EQ(player.getLoopFirst(), 8);
    EXPECT_EQ(player.getLoopLast(), 16);
    player.setLooping(true);
    // Half a row past the loop's last row, 16. Paused, it must stay there; once playing, a single
    // updateUI must bring it back to row 8, and the limit of 9 leaves one row, 62.5 ms, for
    // playback in between.
    player.jumpToRow(17.5);
    player.updateUI();
    EXPECT_NEAR(player.getAudibleRow(), 17.5, 1e-3) << "only while playing";
    player.play();
    player.updateUI();
    EXPECT_LT(player.getAudibleRow(), 9.0) << "past the loop's last row: back to its first";
    player.pause();
}

TEST_F(PlayerTest, ATrackFileChangedOnDiskReplacesKeysUnlessEditsAreUnsaved)
{
    writeTrack("data/sync/trak_fade.track", {{0, 1, SYNC_KEY_STEP}});
    TestDebugPlayer player(*window);
    player.loadDemo(demo.get());
    player.addParameter("fade");
    player.addParameter("glow");
    EXPECT_THAT(player.trackFilePaths(),
                UnorderedElementsAre("data/sync/trak_fade.track", "data/sync/trak_glow.track"));
    player.connectSyncEditor();
    ParameterMap& own = *player.getParameterMap();

    writeTrack("data/sync/trak_fade.track", {{0, 2, SYNC_KEY_STEP}});
    std::string message;
    EXPECT_TRUE(player.reloadTrackFile("fade", message)) << message;
    player.updateSyncParams(0.0, own);
    EXPECT_FLOAT_EQ(own.at("fade"), 2.0f);

    // This edit is not saved, so the file written next must be refused: the value stays 5, neither
    // the 3 now on disk nor the 2 loaded before.
    ASSERT_TRUE(player.getEditor()->setKey(0, 0, 5.0f, SYNC_KEY_STEP));
    writeTrack("data/sync/trak_fade.track", {{0, 3, SYNC_KEY_STEP}});
    EXPECT_FALSE(player.reloadTrackFile("fade", message));
    EXPECT_THAT(message, HasSubstr("unsaved"));
    player.updateSyncParams(0.0, own);
    EXPECT_FLOAT_EQ(own.at("fade"), 5.0f);

    std::ofstream("data/sync/trak_glow.track", std::ios::binary) << "bad";
    EXPECT_FALSE(player.reloadTrackFile("glow", message));
    EXPECT_THAT(message, HasSubstr("not a valid track file"));
    // Takes back the unsaved edit, because a debug player destroyed with one writes a recovery
    // file, as the next test shows.
    player.getEditor()->undo();
}

TEST_F(PlayerTest, ClosingWithUnsavedEditsWritesTheRecoveryFileAndSaysWhere)
{
    // The directory must exist for the check below, since is_empty throws on a missing path.
    std::filesystem::create_directories("data/sync/src");
    auto player = std::make_unique<TestDebugPlayer>(*window);
    player->loadDemo(demo.get());
    player->addParameter("fade");
    player->connectSyncEditor();
    ASSERT_TRUE(player->getEditor()->setKey(0, 8, 0.5f, SYNC_KEY_SMOOTH));
    ::testing::internal::CaptureStderr();
    // Destroying the player is what writes the recovery file, so the capture has to surround
    // exactly this call.
    player.reset();
    const std::string log = ::testing::internal::GetCapturedStderr();

    EXPECT_TRUE(std::filesystem::is_empty("data/sync/src")) << "never beside the key lists";
    std::vector<std::filesystem::path> recovered;
    for (const auto& entry : std::filesystem::directory_iterator("data/sync/recovery"))
        recovered.push_back(entry.path());
    // Fatal on purpose, as the checks after it index the first element.
    ASSERT_EQ(recovered.size(), 1u);
    EXPECT_THAT(recovered[0].filename().string(), ::testing::StartsWith("unsaved-"));
    EXPECT_THAT(log, HasSubstr("Unsaved sync track edits written to data/sync/recovery/unsaved-"));
    EXPECT_THAT(readText(recovered[0]), HasSubstr("# track fade"));
    EXPECT_THAT(readText(recovered[0]), HasSubstr("8\t0.5\tsmooth"));
    EXPECT_FALSE(std::filesystem::exists("data/sync/trak_fade.track"))
        << "nothing saved behind the author's back";
}
