// Cost of DemoPlayer::updateSyncParams for 64 parameters of 1,000 keys each:
// time per frame and heap allocations per frame (counted by replacing the global
// operator new, so what C libraries allocate, such as fopen's buffers, is not
// counted). Needs an X display (the player belongs to a window); run it
// under xvfb-run on a machine without one.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "audio/audio_system.h"
#include "audio/song.h"
#include "demo/demo_base.h"
#include "fsys/source.h"
#include "core/log.h"
#include "platform/window.h"
#include "render/asset_store.h"
#include "render/material.h"
#include "render/mesh.h"
#include "render/shader.h"
#include "render/texture.h"
#include "support/audio_fixtures.h"
#include "sync/release_player.h"
#include "track/track.h"

#include "allocation_count.h"

namespace {

constexpr int kParameters = 64;
constexpr int kKeys = 1000;
constexpr int kFrames = 20000;

void writeTracks()
{
    std::filesystem::create_directories("data/sync");
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> value(-10.0f, 10.0f);
    std::uniform_int_distribution<int> gap(1, 16), type(SYNC_KEY_STEP, SYNC_KEY_RAMP);
    for (int p = 0; p < kParameters; ++p) {
        std::vector<SyncKey> keys;
        int row = 0;
        for (int k = 0; k < kKeys; ++k) {
            keys.push_back({row, value(random), type(random)});
            row += gap(random);
        }
        const SyncTrack track{"param_" + std::to_string(p), std::move(keys)};
        const std::string path = "data/sync/trak_param_" + std::to_string(p) + ".track";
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

    char pattern[] = "/tmp/brask-sync-bench-XXXXXX";
    if (!mkdtemp(pattern))
        globalLog->error("mkdtemp failed");
    const std::string dir = pattern;
    if (chdir(dir.c_str()) != 0)
        globalLog->error("cannot enter %s", dir.c_str());
    writeTracks();
    audio_fixtures::writeSilence("song.wav", 1.0);
    fsys::setAssetSource(fsys::SOURCE_DIR, dir + "/");

    initializeSystem();
    {
        Settings settings(64, 64, false, false, "brask sync bench");
        Window window(settings);
        Song song("song.wav", 120, Song::SONG_STREAM, 8);
        // Empty stores: the player never reaches the demo's assets.
        MaterialStore materials;
        TextureStore textures;
        ShaderMap shaders;
        MeshStore meshes;
        AssetStore assets(materials, textures, shaders, meshes);
        DemoBase demo(window, song, assets);
        ReleasePlayer player(window);
        player.loadDemo(&demo);
        for (int p = 0; p < kParameters; ++p)
            player.addParameter("param_" + std::to_string(p));
        ParameterMap& params = *player.getParameterMap();

        // The first frame reads the track files and adds p_time and p_beat.
        size_t before = allocationCount();
        auto start = std::chrono::steady_clock::now();
        player.updateSyncParams(0.0, params);
        const double firstMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const size_t firstAllocations = allocationCount() - before;

        // The second frame creates the (empty) tracks of p_time and p_beat.
        before = allocationCount();
        player.updateSyncParams(0.0, params);
        const size_t secondAllocations = allocationCount() - before;

        // Rows sweep the whole key range (about 8,500 rows) in fractional steps.
        before = allocationCount();
        start = std::chrono::steady_clock::now();
        for (int frame = 0; frame < kFrames; ++frame)
            player.updateSyncParams(frame * 0.43, params);
        const double totalUs =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        const size_t steadyAllocations = allocationCount() - before;

        std::printf("updateSyncParams, %d parameters x %d keys (+ p_time, p_beat)\n", kParameters, kKeys);
        std::printf("  first frame (reads %d files): %.2f ms, %zu allocations\n", kParameters, firstMs,
                    firstAllocations);
        std::printf("  second frame (adds the p_time and p_beat tracks): %zu allocations\n",
                    secondAllocations);
        std::printf("  later frames: %.3f us per frame over %d frames\n", totalUs / kFrames, kFrames);
        std::printf("  later frames: %.3f allocations per frame (%zu in total)\n",
                    double(steadyAllocations) / kFrames, steadyAllocations);
    }
    cleanupSystem();
    std::filesystem::remove_all(dir);
    return 0;
}
