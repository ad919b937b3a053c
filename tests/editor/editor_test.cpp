// The authoring tools' parts: the file watcher, compiler messages named by file,
// frame statistics, and live reload of textures, meshes and tracks on a real
// window with the debug player.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sndfile.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_system.h"
#include "core/run_mode.h"
#include "audio/song.h"
#include "demo/demo_base.h"
#include "editor/frame_stats.h"
#include "editor/console.h"
#include "editor/editor_overlay.h"
#include "editor/text_cache.h"
#include "editor/live_reload.h"
#include "fsys/source.h"
#include "platform/window_overlay.h"
#include "platform/file_watcher.h"
#include "platform/window.h"
#include "render/asset_store.h"
#include "render/material.h"
#include "render/mesh.h"
#include "render/shader.h"
#include "render/texture.h"
#include "support/temp_dir.h"
#include "sync/debug_player.h"
#include "track/track.h"
#include "track/track_editor.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Waits (at most five seconds, against a hang) until `done` holds, calling `step` meanwhile.
bool waitFor(
    const std::function<bool()>& done, const std::function<void()>& step = [] {})
{
    // The steady clock cannot be set back or forward, so a change of the system time neither cuts
    // the wait short nor stretches it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
        // The step comes before the check, so a round judges the state its own step has just
        // produced, and the first round runs without any sleep.
        step();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last check without a step: a condition that came true during the final sleep still
    // counts as success.
    return done();
}

void writeFile(const std::string& path, const std::string& contents)
{
    // The stream is a temporary that dies at the end of this statement, which flushes and closes
    // it. The contents are therefore handed over before the function returns. An existing file is
    // truncated and rewritten in place, not replaced.
    std::ofstream(path, std::ios::binary) << contents;
}

// An uncompressed 24-bit TGA of one colour.
std::string tga(int width, int height)
{
    // The TGA header is 18 bytes long. Fields left at zero mean no identification text, no colour
    // map and an origin at zero.
    std::string bytes(18, '\0');
    bytes[2] = 2;
    // Sizes are 16-bit with the low byte first: a width of 300 becomes 44 and then 1, since 300 =
    // 1 * 256 + 44.
    bytes[12] = char(width & 0xff);
    bytes[13] = char(width >> 8);
    bytes[14] = char(height & 0xff);
    bytes[15] = char(height >> 8);
    bytes[16] = 24;
    // Three bytes for each pixel follow the header, so a 4x2 image is 18 + 24 = 42 bytes long. The
    // cast makes the product a size_t before it can overflow an int.
    bytes.append(size_t(width) * height * 3, char(0x80));
    return bytes;
}

} // namespace

TEST(FileWatcher, ReportsFilesWrittenInPlaceOrReplacedByARename)
{
    TempDir dir;
    dir.write("a.glsl", "a");
    dir.write("b.png", "b");
    FileWatcher watcher;
    ASSERT_TRUE(watcher.valid());
    ASSERT_TRUE(watcher.watch(dir.str("a.glsl")));
    ASSERT_TRUE(watcher.watch(dir.str("b.png")));
    ASSERT_TRUE(watcher.watch(dir.str("later.txt"))) << "a file that does not exist yet";
    EXPECT_FALSE(watcher.watch(dir.str("no such directory/x"))) << "its directory cannot be watched";
    EXPECT_THAT(watcher.takeChanges(), IsEmpty());

    // An unwatched file first: the kernel reports in order, so it would show up with the others.
    writeFile(dir.str("unwatched.txt"), "x");
    // The wait below ends at the first batch that is not empty. By the order of the writes
    // unwatched.txt would already be in it, and a.glsl must be there exactly once although a
    // rewrite truncates the file and then fills it.
    writeFile(dir.str("a.glsl"), "changed");
    std::vector<std::string> changes;
    ASSERT_TRUE(waitFor([&] {
        for (const std::string& path : watcher.takeChanges())
            changes.push_back(path);
        return !changes.empty();
    }));
    EXPECT_THAT(changes, ElementsAre(dir.str("a.glsl")));

    // Saved the careful way: a new file renamed over the old one.
    writeFile(dir.str("b.png.new"), "new");
    // The rename puts a different file under the watched name, so a watch bound to the old file
    // itself instead of its name would miss this.
    std::filesystem::rename(dir.str("b.png.new"), dir.str("b.png"));
    writeFile(dir.str("later.txt"), "now");
    // The earlier a.glsl entry has to go, or it would count towards the two changes awaited below.
    changes.clear();
    // The two files may arrive in separate batches, so the paths are collected over several calls
    // until there are two.
    ASSERT_TRUE(waitFor([&] {
        for (const std::string& path : watcher.takeChanges())
            changes.push_back(path);
        return changes.size() >= 2;
    }));
    EXPECT_THAT(changes, ::testing::UnorderedElementsAre(dir.str("b.png"), dir.str("later.txt")));

    // The a.glsl write falls after all watches are dropped and before a new one is set in the same
    // directory. The later.txt write then gives the wait something to end on, so the missing
    // a.glsl can be checked without waiting for a timeout.
    watcher.unwatchAll();
    writeFile(dir.str("a.glsl"), "again");
    watcher.watch(dir.str("later.txt"));
    writeFile(dir.str("later.txt"), "again");
    changes.clear();
    ASSERT_TRUE(waitFor([&] {
        for (const std::string& path : watcher.takeChanges())
            changes.push_back(path);
        return !changes.empty();
    }));
    EXPECT_THAT(changes, ElementsAre(dir.str("later.txt"))) << "a.glsl is no longer watched";
}

TEST(NameShaderSources, SourceNumbersBecomeFileNames)
{
    // The position in this list is the source number the compiler prints: 0 is post.glsl and 1 is
    // common.glsl.
    const std::vector<std::string> sources = {"shaders/post.glsl", "shaders/include/common.glsl"};
    struct Case {
        const char* messages;
        const char* named;
    };
    // Text that names no listed source must come through unchanged. Source 5 lies beyond the two
    // entries, and the long row of nines does not fit a 64-bit integer, so neither may be used as
    // an index.
    const Case cases[] = {
        {"0:12(3): error: syntax error\n", "shaders/post.glsl:12(3): error: syntax error\n"},
        {"1:60(1): error: `x' undeclared\n1:61(2): warning: y\n",
         "shaders/include/common.glsl:60(1): error: `x' undeclared\nshaders/include/common.glsl:61(2): "
         "warning: y\n"},
        {"ERROR: 1:7: 'z' : undeclared identifier\n",
         "ERROR: shaders/include/common.glsl:7: 'z' : undeclared identifier\n"},
        {"5:3(1): error: a source nobody listed\n", "5:3(1): error: a source nobody listed\n"},
        {"error: linking failed\n", "error: linking failed\n"},
        // Only a number at the start or after a blank, followed by ":LINE(" or ":LINE:".
        {"in 0:4: x\n", "in shaders/post.glsl:4: x\n"},
        {"v10:4: x 1:2 3:y\n", "v10:4: x 1:2 3:y\n"},
        {"99999999999999999999999:1: x\n", "99999999999999999999999:1: x\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nameShaderSources(c.messages, sources), c.named);
}

TEST(FrameStats, RatesAndCpuTimeOverTheRecordedFrames)
{
    FrameStats stats;
    // Both arguments are running times in seconds, first the clock and then the CPU time used so
    // far. The first call only gives the next one something to subtract from.
    stats.frameEnded(10.0, 1.0);
    EXPECT_EQ(stats.count(), 0u) << "a frame is the time between two ends";
    EXPECT_EQ(stats.framesPerSecond(), 0.0);
    stats.frameEnded(10.020, 1.004);
    stats.frameEnded(10.060, 1.010);
    ASSERT_EQ(stats.count(), 2u);
    // Three ends make two frames, of 20 and 40 ms: 2 / 0.060 s is about 33.3 frames per second.
    EXPECT_NEAR(stats.framesPerSecond(), 2.0 / 0.060, 1e-3);
    // The CPU time grows by 4 ms and then by 6 ms, which averages 5 ms a frame.
    EXPECT_NEAR(stats.cpuMilliseconds(), 5.0, 1e-3);
    EXPECT_NEAR(stats.frameMilliseconds()[0], 20.0f, 1e-3);
    EXPECT_NEAR(stats.frameMilliseconds()[1], 40.0f, 1e-3);

    // Only the last frames count, oldest first.
    for (size_t i = 0; i < FrameStats::kFrames + 5; ++i)
        stats.frameEnded(11.0 + 0.010 * double(i), 2.0);
    // The loop adds kFrames + 5 frames. Its first one spans the gap from 10.060 to 11.0, 940 ms,
    // and would spoil the rate if it were kept. It has dropped out along with the two older
    // frames, leaving only frames of 10 ms.
    EXPECT_EQ(stats.count(), FrameStats::kFrames);
    EXPECT_NEAR(stats.framesPerSecond(), 100.0, 1e-3);
    EXPECT_NEAR(stats.frameMilliseconds()[FrameStats::kFrames - 1], 10.0f, 1e-3);
}

// Live reload on a real window: a debug player over a base demo whose stores
// hold a texture and a mesh of the test's own asset source.
class LiveReloadTest : public ::testing::Test {
protected:
    // Runs once for a suite, not for each test. EditorPictureTest inherits it, so the system is
    // started and cleaned up again for that suite.
    static void SetUpTestSuite()
    {
        // Set before the system starts, so that whatever starts from there finds it in the
        // environment. The last argument replaces a value that is already set.
        setenv("BRASK_SILENT_AUDIO", "1", 1);
        initializeSystem();
        setDebugMode(true);
    }
    static void TearDownTestSuite()
    {
        setDebugMode(false);
        cleanupSystem();
    }

    void SetUp() override
    {
        // Kept first, because TearDown goes back to it even when a later step of SetUp fails.
        oldDir = std::filesystem::current_path();
        std::filesystem::current_path(dir.path()); // track files are relative to it
        // Made after the change of directory, so this relative path lies inside the temporary
        // directory. The tests save their tracks there.
        std::filesystem::create_directories("data/sync");
        // The assets have to be on disk before the stores load them below. The tests start from
        // these sizes: a texture 4 wide and 2 high, and a mesh of one triangle.
        dir.write("textures/wall.tga", tga(4, 2));
        dir.write("meshes/shape.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* wav = sf_open(dir.str("song.wav").c_str(), SFM_WRITE, &info);
        // A failure here leaves SetUp early and skips the test body, but TearDown still runs. It
        // copes with that, since resetting an empty unique_ptr does nothing.
        ASSERT_NE(wav, nullptr);
        // The count covers both channels, as sf_write_short takes single samples and not frames:
        // 44100 samples in stereo are 22050 frames, half a second.
        const std::vector<short> silence(songSamples, 0);
        sf_write_short(wav, silence.data(), sf_count_t(silence.size()));
        sf_close(wav);

        fsys::setAssetSource(fsys::SOURCE_DIR, dir.str());
        // The window brings the GL context, so it has to exist before the stores create textures
        // and meshes. It reads the settings only now, which lets a derived fixture change them in
        // its constructor.
        window = std::make_unique<Window>(settings);
        song = std::make_unique<Song>("song.wav", 120, Song::SONG_STREAM, 8);
        textures = std::make_unique<TextureStore>();
        meshes = std::make_unique<MeshStore>();
        textures->loadTextureAssets();
        meshes->loadAssets();
        assets = std::make_unique<AssetStore>(materials, *textures, shaders, *meshes);
        demo = std::make_unique<DemoBase>(*window, *song, *assets);
        player = std::make_unique<DebugPlayer>(*window);
        player->loadDemo(demo.get());
        player->addParameter("fade");
        // Made last, once the player has its demo and the "fade" parameter, so live reload starts
        // from a complete player.
        reload = std::make_unique<LiveReload>(*player);
    }

    void TearDown() override
    {
        // Taken down from the top: reload was built on the player, and the player was given a
        // plain pointer to the demo.
        reload.reset();
        player.reset();
        demo.reset();
        // GL objects go while their context is there.
        textures.reset();
        meshes.reset();
        window.reset();
        fsys::setAssetSource(fsys::SOURCE_DIR, "");
        // The working directory belongs to the whole process, so the next test must not inherit
        // this one.
        std::filesystem::current_path(oldDir);
    }

    // Updates until `done` holds; answers whether it did.
    bool reloadUntil(const std::function<bool()>& done)
    {
        // An update precedes each check, so a change on disk is picked up by polling here and
        // needs no frame loop.
        return waitFor(done, [&] { reload->update(); });
    }

    // Declared first and so destroyed last, after every member that may have files open in it.
    TempDir dir;
    std::filesystem::path oldDir;
    Settings settings = Settings(64, 36, false, false, "brask live reload test");
    size_t songSamples = 44100; // of the song, both channels
    std::unique_ptr<Window> window;
    std::unique_ptr<Song> song;
    MaterialStore materials;
    ShaderMap shaders;
    std::unique_ptr<TextureStore> textures;
    std::unique_ptr<MeshStore> meshes;
    std::unique_ptr<AssetStore> assets;
    std::unique_ptr<DemoBase> demo;
    std::unique_ptr<DebugPlayer> player;
    std::unique_ptr<LiveReload> reload;
};

TEST_F(LiveReloadTest, ATextureIsReplacedWhereMaterialsPointAtIt)
{
    // This pointer is taken before the reload and used after it. The new image has to land in the
    // same Texture object, as anything else holding the pointer would otherwise keep the old one.
    Texture* wall = textures->get("wall");
    ASSERT_EQ(wall->width, 4);
    dir.write("textures/wall.tga", tga(8, 16));
    ASSERT_TRUE(reloadUntil([&] { return wall->width == 8; }));
    EXPECT_EQ(wall->height, 16);
    EXPECT_EQ(textures->get("wall"), wall);
    EXPECT_TRUE(glIsTexture(wall->id()));
    EXPECT_THAT(reload->errors(), IsEmpty());

    dir.write("textures/wall.tga", "not an image");
    // Width 8 already holds from the step before, so only the error can tell that the broken file
    // has been read.
    ASSERT_TRUE(reloadUntil([&] { return !reload->errors().empty(); }));
    EXPECT_EQ(wall->width, 8) << "the last good image stays";
    EXPECT_THAT(reload->errors().begin()->second, HasSubstr("textures/wall.tga"));
}

TEST_F(LiveReloadTest, AMeshIsReplacedInPlaceAndABrokenOneKeepsTheLastGoodOne)
{
    Mesh* shape = meshes->get("shape");
    // Three indices for one triangle. The next version has two triangles and so six, which is what
    // the wait below looks for.
    ASSERT_EQ(shape->getIndexCount(), 3);
    dir.write("meshes/shape.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nf 1 2 3\nf 2 4 3\n");
    ASSERT_TRUE(reloadUntil([&] { return shape->getIndexCount() == 6; }));
    EXPECT_EQ(meshes->get("shape"), shape);

    // The face on the third line asks for vertex 7 where only two exist, hence the ":3:" expected
    // in the message.
    dir.write("meshes/shape.obj", "v 0 0 0\nv 1 0 0\nf 1 2 7\n");
    ASSERT_TRUE(reloadUntil([&] { return !reload->errors().empty(); }));
    EXPECT_EQ(shape->getIndexCount(), 6);
    const auto& [file, message] = *reload->errors().begin();
    EXPECT_THAT(message, HasSubstr("meshes/shape.obj:3:")) << "file and line";

    dir.write("meshes/shape.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    ASSERT_TRUE(reloadUntil([&] { return reload->errors().empty(); })) << "fixed: the error goes";
    EXPECT_EQ(shape->getIndexCount(), 3);
}

TEST_F(LiveReloadTest, ATrackFileWrittenElsewhereReachesTheNextFrame)
{
    // A reference to the player's own map, not a copy, so the values written by updateSyncParams
    // show up here.
    ParameterMap& own = *player->getParameterMap();
    player->updateSyncParams(0.0, own);
    EXPECT_EQ(own.at("fade"), 0.0f);
    SyncTrack track;
    // A single step key at row 0. The value 0.75 is exact in binary, so the comparison with ==
    // below is reliable.
    track.keys = {{0, 0.75f, SYNC_KEY_STEP}};
    ASSERT_EQ(sync_save_track_file(&track, "data/sync/trak_fade.track"), 0);
    // Two things happen in each round: the update picks up the file, and updateSyncParams
    // evaluates the tracks again at time 0. Without the second, the map would keep its old number.
    ASSERT_TRUE(reloadUntil([&] {
        player->updateSyncParams(0.0, own);
        return own.at("fade") == 0.75f;
    }));

    // A parameter added later is watched from the next update on.
    player->addParameter("glow");
    // This update has to come before the save, so that the glow file is already watched when it
    // appears.
    reload->update();
    track.keys[0].value = 2.0f;
    ASSERT_EQ(sync_save_track_file(&track, "data/sync/trak_glow.track"), 0);
    ASSERT_TRUE(reloadUntil([&] {
        player->updateSyncParams(0.0, own);
        return own.at("glow") == 2.0f;
    }));
}

TEST_F(LiveReloadTest, AKeyListSavedByHandIsCompiledIntoItsTrackAndABrokenOneKeepsTheLastGoodKeys)
{
    // The key lists' directory, watched from the start.
    std::filesystem::create_directories("data/sync/src");
    // The fixture's instance was made before the directory existed, so a new one is needed. It is
    // fully built before the assignment destroys the old one.
    reload = std::make_unique<LiveReload>(*player);
    ParameterMap& own = *player->getParameterMap();
    // Connected before getEditor is dereferenced further down.
    player->connectSyncEditor();
    auto fadeAt0 = [&] {
        player->updateSyncParams(0.0, own);
        return own.at("fade");
    };
    dir.write("data/sync/src/fade.txt", "# by hand\n0 0.25 step\n");
    ASSERT_TRUE(reloadUntil([&] { return fadeAt0() == 0.25f; }));
    SyncTrack compiled;
    // Read back from disk, not from the player: saving the text list must also have written the
    // track file.
    ASSERT_EQ(sync_load_track_file(&compiled, "data/sync/trak_fade.track"), SYNC_LOAD_OK);
    ASSERT_EQ(compiled.keys.size(), 1u);
    EXPECT_EQ(compiled.keys[0].value, 0.25f);
    TrackEditor& editor = *player->getEditor();
    ASSERT_GE(editor.findTrack("fade"), 0);
    EXPECT_FALSE(editor.dirty()) << "what is on disk is the saved state";
    EXPECT_THAT(reload->errors(), IsEmpty());

    // Row 0 is well formed here and only row 8 is broken. The list is taken whole or not at all,
    // so fade stays at 0.25 and does not move to 0.5.
    dir.write("data/sync/src/fade.txt", "# by hand\n0 0.5 step\n8 x linear\n");
    ASSERT_TRUE(reloadUntil([&] { return !reload->errors().empty(); }));
    const auto& [file, message] = *reload->errors().begin();
    EXPECT_EQ(file, "data/sync/src/fade.txt");
    EXPECT_THAT(message, HasSubstr("data/sync/src/fade.txt:3: value 'x' is not a finite number"));
    EXPECT_EQ(fadeAt0(), 0.25f) << "the last good keys stay";
    ASSERT_EQ(sync_load_track_file(&compiled, "data/sync/trak_fade.track"), SYNC_LOAD_OK);
    EXPECT_EQ(compiled.keys[0].value, 0.25f) << "nothing is compiled from a broken list";

    dir.write("data/sync/src/fade.txt", "# by hand\n0 0.5 step\n8 1 linear\n");
    ASSERT_TRUE(reloadUntil([&] { return reload->errors().empty(); })) << "fixed: the error goes";
    EXPECT_EQ(fadeAt0(), 0.5f);

    // With unsaved edits in the editor, a hand-saved list does not overwrite them.
    ASSERT_TRUE(editor.setKey(editor.findTrack("fade"), 4, 9.0f, SYNC_KEY_STEP));
    // The key set at row 4 is unsaved, so this save has to end in an error. The editor still being
    // dirty afterwards shows that its edit was neither saved nor dropped.
    dir.write("data/sync/src/fade.txt", "0 0.75 step\n");
    ASSERT_TRUE(reloadUntil([&] { return !reload->errors().empty(); }));
    EXPECT_THAT(reload->errors().begin()->second, HasSubstr("unsaved edits"));
    EXPECT_TRUE(editor.dirty());
}

// The console: results and errors, history, and one undo step per command.
TEST_F(LiveReloadTest, ConsoleCommandsAnswerAndTheirEditsAreOneUndoStep)
{
    player->connectSyncEditor();
    TrackEditor& editor = *player->getEditor();
    const int fade = editor.findTrack("fade");
    ASSERT_EQ(fade, 0) << "the command below edits the first track";
    // The test owns the interpreter and deletes it itself, after the inner block has ended and the
    // console using it is gone.
    Tcl_Interp* interp = Tcl_CreateInterp();
    // A command of the test's own that edits the way the script commands do.
    Tcl_CreateObjCommand(
        interp, "keys",
        [](ClientData data, Tcl_Interp*, int, Tcl_Obj* const[]) -> int {
            // A lambda passed as a C callback cannot capture anything, so the editor comes in
            // through the client data pointer.
            TrackEditor& e = *static_cast<TrackEditor*>(data);
            for (int row = 0; row < 100; ++row)
                e.setKey(0, row, float(row), SYNC_KEY_LINEAR);
            return TCL_OK;
        },
        &editor, nullptr);
    {
        EditorConsole console(interp, *player);
        std::string answer;
        EXPECT_TRUE(console.run("set x [expr {6 * 7}]", answer));
        EXPECT_EQ(answer, "42");
        EXPECT_FALSE(console.run("error {no such luck}", answer));
        EXPECT_EQ(answer, "no such luck");
        EXPECT_FALSE(console.run("nosuchcommand", answer));
        EXPECT_THAT(answer, HasSubstr("invalid command name"));

        EXPECT_TRUE(console.run("keys", answer));
        EXPECT_EQ(editor.track(fade).keys.size(), 100u);
        // Had each setKey been its own step, this undo would take back only row 99 and leave 99
        // keys.
        ASSERT_TRUE(editor.undo());
        EXPECT_TRUE(editor.track(fade).keys.empty()) << "a hundred keys, one undo step";
        EXPECT_FALSE(editor.canUndo());

        // Four commands and three answers: 42 and the two error messages. The entries alternate,
        // so index 3 is the answer to the second command, and "keys" stands alone at index 6.
        ASSERT_EQ(console.output().size(), 7u) << "a command with an empty result shows none";
        EXPECT_EQ(console.output()[0].kind, EditorConsole::Entry::Command);
        EXPECT_EQ(console.output()[3].kind, EditorConsole::Entry::Error);
        // Up walks back through the commands, Down forward to an empty line.
        EXPECT_EQ(console.browseHistory(1), "keys");
        // Steps too large stop at the ends: 5 back from here reaches the oldest command, and 9
        // forward goes past the newest one to the empty line.
        EXPECT_EQ(console.browseHistory(1), "nosuchcommand");
        EXPECT_EQ(console.browseHistory(5), "set x [expr {6 * 7}]");
        EXPECT_EQ(console.browseHistory(-1), "error {no such luck}");
        EXPECT_EQ(console.browseHistory(-9), "");
    }
    Tcl_DeleteInterp(interp);
}

// The sync editor drawn on a window big enough for its grid.
class EditorPictureTest : public LiveReloadTest {
protected:
    // The constructor runs before SetUp, so the window and the song are already made with these
    // values.
    EditorPictureTest()
    {
        settings = Settings(960, 540, false, false, "brask editor picture test");
        // Twenty seconds of stereo. At 120 beats a minute and 8 rows a beat that is 16 rows a
        // second, 320 in all.
        songSamples = 44100 * 2 * 20; // 320 rows
    }

    // One frame of the tools over a plain picture, read back before the swap.
    std::vector<unsigned char> frame(EditorOverlay& overlay)
    {
        // The same plain background each time, so two frames can differ only in what the tools
        // draw.
        glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        overlay.beginFrame();
        overlay.drawOverlay();
        std::vector<unsigned char> pixels(size_t(settings.width) * settings.height * 4);
        // Rows without padding, to match a buffer of exactly width * height * 4 bytes.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, settings.width, settings.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // After the swap the contents of the back buffer are undefined, so the pixels had to be
        // read first.
        SDL_GL_SwapWindow(window->getSDLWindow());
        return pixels;
    }
};

size_t differingPixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    size_t count = 0;
    // Four bytes are one RGBA pixel, which counts once however many of its channels differ.
    // Buffers of unequal length are compared only up to the end of the shorter one.
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
        count += std::memcmp(&a[i], &b[i], 4) != 0;
    return count;
}

// The grid's keys and row numbers drawn as lines of the text cache look
// exactly as drawn glyph by glyph, whether a line is new to the cache or kept.
TEST_F(EditorPictureTest, TheGridLooksTheSameFromTheTextCache)
{
    for (const char* name : {"cam_x", "cam_y", "cam_z", "glow", "ring_radius", "ring_speed"})
        player->addParameter(name);
    openSyncEditor(*player);
    // The cast to a reference throws if the window carries some other overlay, so the test cannot
    // go on with the wrong type.
    auto& overlay = dynamic_cast<EditorOverlay&>(*window->getOverlay());
    overlay.hudVisible = false; // its frame times differ from frame to frame
    TrackEditor& editor = *player->getEditor();
    // The keys stand one or two rows apart and their kinds run through four values, giving many
    // different lines. Track 0 at row 57: 399 % 23 = 8, and 8 * 1.25 - 9 gives 1.0.
    for (int t = 0; t < editor.trackCount(); ++t)
        for (int row = t % 3; row < 320; row += 1 + (row + t) % 3)
            editor.setKey(t, row, float(row * 7 % 23) * 1.25f - 9.0f - float(t), SYNC_KEY_STEP + (row + t) % 4);
    player->jumpToRow(57);

    overlay.textCache().enabled = false;
    frame(overlay); // the layout settles: the grid scrolls to the cursor
    const std::vector<unsigned char> glyphs = frame(overlay);
    // Proves that the reference picture was really drawn without the cache; otherwise the
    // comparisons below would set the cache against itself.
    EXPECT_EQ(overlay.textCache().linesDrawn(), 0);
    overlay.textCache().enabled = true;
    // The first frame with the cache has to build its lines and the next one can reuse them. Both
    // are held to the reference without any tolerance.
    const std::vector<unsigned char> fresh = frame(overlay);
    EXPECT_GT(overlay.textCache().linesDrawn(), 60) << "the grid's keys and row numbers come from the cache";
    const std::vector<unsigned char> kept = frame(overlay);
    EXPECT_EQ(differingPixels(glyphs, fresh), 0u);
    EXPECT_EQ(differingPixels(glyphs, kept), 0u);

    // The comparison sees the keys: one changed value changes the picture.
    ASSERT_TRUE(editor.setKey(0, 57, 1234.5f, SYNC_KEY_LINEAR));
    // The cache stays on here, so this also shows that a kept line is not drawn once its value has
    // changed.
    EXPECT_GT(differingPixels(kept, frame(overlay)), 20u);

    // Far more lines than the texture holds go by: old ones make room for new ones.
    for (int row = 60; row < 300; row += 2) {
        // 120 jumps, from row 60 to row 298. The pictures are thrown away; only the load on the
        // cache matters.
        player->jumpToRow(row);
        frame(overlay);
    }
    player->jumpToRow(300);
    // Lets the grid settle on row 300 before the frame that is compared.
    frame(overlay);
    const std::vector<unsigned char> scrolled = frame(overlay);
    EXPECT_GT(overlay.textCache().linesDrawn(), 60);
    overlay.textCache().enabled = false;
    EXPECT_EQ(differingPixels(scrolled, frame(overlay)), 0u);
}
