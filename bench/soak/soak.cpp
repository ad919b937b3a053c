// Soak: plays a scene of the demo for a set time (default 600 s; the first argument
// shortens it) while a shader, a shader file it includes, a texture and a sync track
// are rewritten on disk every second and reloaded as the engine reloads them: shaders
// through ShaderMap::reloadShaders, the texture by loading it anew and handing it to
// its material, the track through sync_load_track_file. Prints resident memory at the
// start (after one frame of each effect), after the first minute (or sixth of the
// run) and at the end, the GL errors the debug output reported, and the reloads
// done and failed.
// Goal: less than 1 MB growth after the first minute, no GL error. The heap figure
// is exact only with glibc's per-thread caches off
// (GLIBC_TUNABLES=glibc.malloc.tcache_count=0): blocks freed into them count as in use.
#include <epoxy/gl.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "audio/audio_system.h"
#include "audio/song.h"
#include "core/log.h"
#include "core/settings.h"
#include "demo/effects.h"
#include "demo/test_demo.h"
#include "fsys/source.h"
#include "host/app.h"
#include "platform/gl_debug.h"
#include "platform/window.h"
#include "render/asset_store.h"
#include "render/material.h"
#include "render/mesh.h"
#include "render/scene.h"
#include "render/shader.h"
#include "render/shader_preprocessor.h"
#include "render/texture.h"
#include "track/track.h"
#include "support/test_paths.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

long residentKilobytes()
{
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// What the heap has handed out and not had back: unlike resident memory, it does
// not count pages the allocator keeps after a free, nor the GL driver's mappings.
long heapInUseKilobytes()
{
    return static_cast<long>(mallinfo2().uordblks / 1024);
}

std::string readFile(const fs::path& path)
{
    std::ostringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
}

// Replaces the file's contents through a new file renamed over it, as editors save.
void rewrite(const fs::path& path, const std::string& bytes)
{
    const fs::path temporary = path.string() + ".saving";
    std::ofstream(temporary, std::ios::binary) << bytes;
    fs::rename(temporary, path);
}

struct Counts {
    int done = 0;
    int failed = 0;
};

void addMaterial(MaterialStore& materials, ShaderMap& shaders, TextureStore& textures, const char* name,
                 Texture* texture, float exponent)
{
    materials.addMaterial(name,
                          new Material(name, shaders.get("geometry"), texture, textures.get("black"),
                                       exponent, 1.0f, glm::vec3(1.0f)));
}

void place(Scene& scene, MeshStore& meshes, MaterialStore& materials, const char* mesh, const char* material,
           glm::vec3 position, float scale, const std::string& name = "")
{
    scene.addPointerToScene(name,
                            new Instance(meshes.get(mesh), materials.get(material), position,
                                         glm::vec3(scale), glm::quat(1.0f, 0.0f, 0.0f, 0.0f)));
}

void soak(double seconds, const std::string& kinds, const fs::path& assets, Window& window, Song& song)
{
    MeshStore meshes;
    TextureStore textures;
    ShaderMap shaders;
    MaterialStore materials;
    meshes.loadAssets();
    textures.loadTextureAssets();
    for (const auto& entry : fs::directory_iterator(assets / "shaders"))
        if (entry.is_regular_file())
            shaders.loadFile(entry.path().filename().string());
    AssetStore store(materials, textures, shaders, meshes);

    // The reloaded texture belongs to the soak; its material is pointed at each new one.
    const std::string texturePath = "textures/marble.png";
    auto texture = std::make_unique<Texture>(true, true, GL_SRGB8_ALPHA8, texturePath);
    addMaterial(materials, shaders, textures, "marble", texture.get(), 64);
    addMaterial(materials, shaders, textures, "stone", textures.get("concrete"), 16);
    Material* marble = materials.get("marble");

    Scene scene;
    scene.giveLight(
        new Light({16, 22, 18}, {-16, -19, -18}, {1.0f, 0.8f, 0.6f}, 14.0f, 75.0f, 1.0f, true, true));
    place(scene, meshes, materials, "titans4b", "marble", {0, 0, 0}, 1.0f);
    place(scene, meshes, materials, "ground", "stone", {0, 0, 0}, 1.0f);
    place(scene, meshes, materials, "rock", "stone", {-17, 0, -12}, 2.0f);
    // The effects move the figure and emit smoke from the ember.
    place(scene, meshes, materials, "ukkeli", "stone", {-3, 0, 6}, 1.0f, "_ukkeli");
    place(scene, meshes, materials, "sphere", "marble", {4, 1.5f, 6}, 0.3f, "_empty.emit");
    auto* camera = new Camera();
    camera->setPerspective(45.0f, 1280.0f, 720.0f, 0.1f, 200.0f);
    camera->lookAt({0, 4, 36}, {0, 6, 0});
    scene.giveCamera(camera);

    TestDemo demo(window, song, store);
    for (const char* name : {"pate", "rooms", "matelija"})
        demo.getSceneMap()[name] = &scene;

    // The track animates the light's sideways offset; its keys change with each save.
    const fs::path trackPath = assets / "sync" / "soak_light_x.track";
    SyncTrack track;
    const fs::path shaderPath = assets / "shaders" / "bloom.glsl";
    const fs::path includePath = assets / "shaders" / "include" / "common.glsl";
    const std::string shaderText = readFile(shaderPath);
    const std::string includeText = readFile(includePath);
    const std::string textureBytes = readFile(assets / texturePath);

    // One frame of each effect first: the GL and the effects allocate what a
    // frame of them needs the first time they draw, which is not growth.
    for (int effect = 0; effect < kEffectCount; ++effect) {
        ParameterMap warmUp{{"effect", static_cast<float>(effect)}, {"p_time", 0.0f}, {"p_light_x", 0.0f}};
        demo.render(0.0f, warmUp);
        SDL_GL_SwapWindow(window.getSDLWindow());
    }

    Counts shaderReloads, textureReloads, trackReloads;
    const long startKb = residentKilobytes();
    long settledKb = 0;
    const double settleAt = std::min(60.0, seconds / 6.0);
    const long startHeapKb = heapInUseKilobytes();
    long settledHeapKb = 0;
    std::printf("resident at start: %ld kB, heap in use %ld kB\n", startKb, startHeapKb);

    const auto start = Clock::now();
    int saves = 0;
    long frames = 0;
    for (;;) {
        const double now = std::chrono::duration<double>(Clock::now() - start).count();
        if (now >= seconds)
            break;
        if (settledKb == 0 && now >= settleAt) {
            settledKb = residentKilobytes();
            settledHeapKb = heapInUseKilobytes();
            std::printf("resident after %.0f s: %ld kB, heap in use %ld kB\n", now, settledKb, settledHeapKb);
        }
        if (now >= saves) {
            ++saves;
            // Each save changes the text, so a reload compiles something new.
            if (kinds.find("shader") != std::string::npos) {
                rewrite(includePath, includeText + "\n// save " + std::to_string(saves) + "\n");
                rewrite(shaderPath, shaderText + "\n// save " + std::to_string(saves) + "\n");
                const ShaderProgram* before = shaders.get("bloom")->program.get();
                shaders.reloadShaders(false);
                ++(shaders.get("bloom")->program.get() != before ? shaderReloads.done : shaderReloads.failed);
            }
            if (kinds.find("texture") != std::string::npos) {
                rewrite(assets / texturePath, textureBytes);
                auto fresh = std::make_unique<Texture>(true, true, GL_SRGB8_ALPHA8, texturePath);
                marble->texture = fresh.get();
                texture = std::move(fresh);
                ++textureReloads.done;
            }
            if (kinds.find("track") != std::string::npos) {
                SyncTrack written;
                written.keys = {{0, 0.0f, SYNC_KEY_LINEAR},
                                {64, static_cast<float>(saves % 7), SYNC_KEY_SMOOTH}};
                sync_save_track_file(&written, trackPath.c_str());
                ++(sync_load_track_file(&track, trackPath.c_str()) == SYNC_LOAD_OK ? trackReloads.done
                                                                                   : trackReloads.failed);
            }
        }
        const double row = now * 125.0 / 60.0 * 8.0;
        ParameterMap params{{"effect", static_cast<float>(static_cast<int>(now / 10.0) % kEffectCount)},
                            {"p_time", static_cast<float>(now)},
                            {"p_light_x", sync_track_value(&track, row)}};
        demo.render(static_cast<float>(now), params);
        SDL_GL_SwapWindow(window.getSDLWindow());
        ++frames;
    }
    glFinish();

    const long endKb = residentKilobytes();
    std::printf("resident at end: %ld kB (growth since start %+ld kB, since %.0f s %+ld kB)\n", endKb,
                endKb - startKb, settleAt, endKb - settledKb);
    const long endHeapKb = heapInUseKilobytes();
    std::printf("heap in use at end: %ld kB (growth since start %+ld kB, since %.0f s %+ld kB)\n", endHeapKb,
                endHeapKb - startHeapKb, settleAt, endHeapKb - settledHeapKb);
    std::printf("frames: %ld in %.0f s\n", frames, seconds);
    std::printf("GL errors (debug output): %d\n", GLDebugOutput::processErrors());
    std::printf("reloads done / failed: shader %d / %d, texture %d / %d, sync track %d / %d\n",
                shaderReloads.done, shaderReloads.failed, textureReloads.done, textureReloads.failed,
                trackReloads.done, trackReloads.failed);
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 600.0;
    // What is rewritten and reloaded each second: any of shader, texture, track.
    const std::string kinds = argc > 2 ? argv[2] : "shader,texture,track";
    if (!(seconds > 0.0)) {
        std::fprintf(stderr, "usage: %s [seconds [shader,texture,track]]\n", argv[0]);
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    setenv("BRASK_NO_DIALOGS", "1", 1);
    setenv("BRASK_GL_DEBUG", "1", 1);
    setenv("BRASK_SILENT_AUDIO", "1", 0);
    globalLog = std::make_unique<LogSink>();
    preprocessorInterpreterSetup = Brask_Init;

    // The soak edits copies of the demo's data, never the data itself.
    const fs::path assets = fs::temp_directory_path() / ("brask-soak-" + std::to_string(getpid()));
    fs::copy(fs::path(braskSourceDir()) / "data", assets, fs::copy_options::recursive);
    fsys::setAssetSource(fsys::SOURCE_DIR, assets.string() + "/");

    initializeSystem();
    Settings settings(640, 360, false, false, "soak");
    auto window = std::make_unique<Window>(settings);
    auto song = std::make_unique<Song>("music/short.xm", 125.0, Song::SONG_TRACKER);
    song->play();
    soak(seconds, kinds, assets, *window, *song);
    song.reset();
    window.reset();
    cleanupSystem();
    fs::remove_all(assets);
    return 0;
}
