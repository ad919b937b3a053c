// CPU cost per frame of the authoring tools: the HUD and the sync editor drawn
// together over 64 tracks of 1,000 keys (the editor's grid following the song
// row by row), and the per-frame look at the file watcher with 200 files
// watched. Medians of several runs. Needs an X display: run it under xvfb-run
// on a machine without one.
#include <imgui.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "audio/audio_system.h"
#include "core/run_mode.h"
#include "audio/song.h"
#include "demo/demo_base.h"
#include "editor/editor_overlay.h"
#include "editor/live_reload.h"
#include "fsys/source.h"
#include "core/log.h"
#include "platform/file_watcher.h"
#include "platform/window.h"
#include "render/asset_store.h"
#include "render/material.h"
#include "render/mesh.h"
#include "render/shader.h"
#include "render/texture.h"
#include "support/audio_fixtures.h"
#include "sync/debug_player.h"
#include "track/track.h"

namespace {

// Every track gets kKeys keys one or two rows apart, so its last key lies between row 999 and row
// 1998.
constexpr int kTracks = 64;
constexpr int kKeys = 1000;
constexpr int kWatchedFiles = 200;
// An odd number of runs gives the median a true middle element: with 5 it is the third smallest.
constexpr int kRuns = 5;
constexpr int kFramesPerRun = 200;
// Rows of the song: the keys (one every 1 or 2 rows) fill it.
constexpr double kSongSeconds = 100.0;

// Reads the monotonic clock, so setting the system time during a run cannot distort a difference.
// Only differences between two calls mean anything.
double wallNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

// Takes a copy, so sorting leaves the caller's samples in frame order. The vector must not be
// empty. With an even count it picks the upper of the two middle values: 200 frames give index 100
// of the sorted list.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Paths are relative, so main must have entered its temporary directory first. The names end in
// track_0 to track_63, the same names main passes to addParameter.
void writeTracks()
{
    std::filesystem::create_directories("data/sync/src");
    // The fixed seed repeats the same keys on each run, which keeps figures from separate runs
    // comparable.
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> value(-10.0f, 10.0f);
    // Both ends are included, so the key types cover the whole range from SYNC_KEY_STEP to
    // SYNC_KEY_RAMP.
    std::uniform_int_distribution<int> gap(1, 2), type(SYNC_KEY_STEP, SYNC_KEY_RAMP);
    for (int t = 0; t < kTracks; ++t) {
        std::vector<SyncKey> keys;
        int row = 0;
        for (int k = 0; k < kKeys; ++k) {
            keys.push_back({row, value(random), type(random)});
            // The gap is at least 1, so rows strictly increase and no two keys share one: gaps 1,
            // 2, 2 give rows 0, 1, 3, 5.
            row += gap(random);
        }
        SyncTrack track;
        track.keys = keys;
        const std::string path = "data/sync/trak_track_" + std::to_string(t) + ".track";
        if (sync_save_track_file(&track, path.c_str()) != 0)
            globalLog->error("cannot write %s", path.c_str());
    }
}

} // namespace

int main()
{
    globalLog = std::make_unique<LogSink>();
    setenv("BRASK_NO_DIALOGS", "1", 1);
    setenv("BRASK_SILENT_AUDIO", "1", 1);
    setDebugMode(true);

    // A writable array, because mkdtemp replaces the X's in place with the name it chose.
    char pattern[] = "/tmp/brask-editor-bench-XXXXXX";
    if (!mkdtemp(pattern))
        globalLog->error("mkdtemp failed");
    const std::string dir = pattern;
    // From here "data/sync", "song.wav" and "watched" all resolve inside the temporary directory,
    // which is deleted at the end. dir itself is absolute and stays usable after the change.
    if (chdir(dir.c_str()) != 0)
        globalLog->error("cannot enter %s", dir.c_str());
    writeTracks();
    audio_fixtures::writeSilence("song.wav", kSongSeconds);
    fsys::setAssetSource(fsys::SOURCE_DIR, dir + "/");

    initializeSystem();
    {
        // The inner block destroys these objects in reverse order, the player first and the window
        // last, before cleanupSystem runs.
        Settings settings(1280, 720, false, false, "brask editor bench");
        Window window(settings);
        Song song("song.wav", 120, Song::SONG_STREAM, 8);
        // Empty stores: live reload looks at every store of the demo.
        MaterialStore materials;
        TextureStore textures;
        ShaderMap shaders;
        MeshStore meshes;
        AssetStore assets(materials, textures, shaders, meshes);
        DemoBase demo(window, song, assets);
        DebugPlayer player(window);
        player.loadDemo(&demo);
        for (int t = 0; t < kTracks; ++t)
            player.addParameter("track_" + std::to_string(t));
        openSyncEditor(player);
        // The cast to a reference throws std::bad_cast if the window's overlay is of another type,
        // which ends the benchmark here.
        auto& overlay = dynamic_cast<EditorOverlay&>(*window.getOverlay());
        ParameterMap& params = *player.getParameterMap();

        // The HUD and the editor, the cursor moving a row per frame.
        std::vector<double> runs;
        std::vector<double> layoutRuns;
        // Unlike the costs, vertices and draw calls are pooled over all 1,000 frames and get a
        // single median.
        std::vector<double> vertices;
        std::vector<double> drawCalls;
        // Not reset between runs: the first covers rows 0 to 199, the fifth rows 800 to 999.
        double row = 0.0;
        for (int run = 0; run < kRuns; ++run) {
            std::vector<double> costs;
            std::vector<double> layouts;
            for (int frame = 0; frame < kFramesPerRun; ++frame) {
                window.processEvents();
                player.jumpToRow(row);
                player.updateSyncTime(row);
                player.updateSyncParams(row, params);
                overlay.beginFrame();
                overlay.drawOverlay();
                costs.push_back(overlay.lastCostMilliseconds());
                layouts.push_back(overlay.lastLayoutMilliseconds());
                // ImGui's draw data stays valid only until the next frame begins, so it is counted
                // here, before the loop returns to beginFrame.
                const ImDrawData* drawn = ImGui::GetDrawData();
                int calls = 0;
                for (int list = 0; list < drawn->CmdListsCount; ++list)
                    calls += drawn->CmdLists[list]->CmdBuffer.Size;
                vertices.push_back(drawn->TotalVtxCount);
                drawCalls.push_back(calls);
                // The swap comes after the costs are read, so waiting for the display is not part
                // of them.
                SDL_GL_SwapWindow(window.getSDLWindow());
                row += 1.0;
            }
            runs.push_back(median(costs));
            layoutRuns.push_back(median(layouts));
        }
        std::printf("HUD + sync editor, %d tracks x %d keys, 1280x720: %.3f ms CPU per frame (median of %d "
                    "runs of %d frames)\n",
                    kTracks, kKeys, median(runs), kRuns, kFramesPerRun);
        std::printf("  of which reload check, input and layout: %.3f ms; the rest is the GL driver taking "
                    "the draw calls\n",
                    median(layoutRuns));
        // What the driver takes: a software GL works on every vertex in this thread.
        std::printf("  ImGui's draw data: %.0f vertices in %.0f draw calls per frame (median)\n", median(vertices),
                    median(drawCalls));

        // Each alone, the editor floating over the picture (no copy of the picture
        // beside the docked panels), and both hidden (the reload check and ImGui's empty frame).
        const struct {
            const char* what;
            bool hud;
            bool editor;
            bool docked;
        } parts[] = {{"HUD alone", true, false, true},
                     {"editor alone", false, true, true},
                     {"HUD and editor floating over the picture", true, true, false},
                     {"both hidden", false, false, true}};
        for (const auto& part : parts) {
            overlay.hudVisible = part.hud;
            overlay.editorVisible = part.editor;
            overlay.docked = part.docked;
            // runs is reused, so the medians of the previous measurement must go first.
            runs.clear();
            for (int run = 0; run < kRuns; ++run) {
                std::vector<double> costs;
                for (int frame = 0; frame < kFramesPerRun; ++frame) {
                    window.processEvents();
                    player.jumpToRow(row);
                    player.updateSyncTime(row);
                    player.updateSyncParams(row, params);
                    overlay.beginFrame();
                    overlay.drawOverlay();
                    costs.push_back(overlay.lastCostMilliseconds());
                    SDL_GL_SwapWindow(window.getSDLWindow());
                    // Wraps after row 1401 to stay among the keys, since these four cases draw
                    // 4,000 more frames. The first starts at row 1000, reaches 1401 after 402
                    // frames, then continues from 0 to 597; the next starts at 598.
                    row = row > 1400.0 ? 0.0 : row + 1.0;
                }
                runs.push_back(median(costs));
            }
            std::printf("  %s: %.3f ms CPU per frame\n", part.what, median(runs));
        }

        // The per-frame look at the watcher: 200 files, nothing changing.
        std::filesystem::create_directories("watched");
        FileWatcher watcher;
        for (int f = 0; f < kWatchedFiles; ++f)
            std::fclose(std::fopen(("watched/file_" + std::to_string(f) + ".glsl").c_str(), "w"));
        // Watching starts once all the files exist, so creating them does not count as a change.
        for (int f = 0; f < kWatchedFiles; ++f)
            watcher.watch("watched/file_" + std::to_string(f) + ".glsl");
        runs.clear();
        // One look is too short to time alone; the two clock reads are spread over this many.
        constexpr int kLooks = 100000;
        for (int run = 0; run < kRuns; ++run) {
            const double start = wallNs();
            // Should stay zero: any change means the run timed more than the idle case, hence the
            // warning below.
            size_t changes = 0;
            for (int i = 0; i < kLooks; ++i)
                changes += watcher.takeChanges().size();
            runs.push_back((wallNs() - start) / kLooks);
            if (changes)
                globalLog->warning("unexpected changes: %zu", changes);
        }
        std::printf("FileWatcher::takeChanges, %d files watched, none changed: %.1f ns per frame\n",
                    kWatchedFiles, median(runs));
        runs.clear();
        for (int run = 0; run < kRuns; ++run) {
            // This times the overlay's own LiveReload with no frames drawn in between; its file
            // count is printed from watchedFiles, not kWatchedFiles.
            const double start = wallNs();
            for (int i = 0; i < kLooks; ++i)
                overlay.liveReload().update();
            runs.push_back((wallNs() - start) / kLooks);
        }
        std::printf("LiveReload::update, %zu files watched, none changed: %.1f ns per frame\n",
                    overlay.liveReload().watchedFiles(), median(runs));
    }
    cleanupSystem();
    std::filesystem::remove_all(dir);
    return 0;
}
