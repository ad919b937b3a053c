// Frame cost of the demo at 1280 x 720: per effect the median frame time, the
// engine's own CPU time per frame outside GL calls and the GL calls per frame;
// and the start-up time to the first complete frame with every asset loaded.
// The scenes approximate the production's (same meshes, materials and lights).
// With BRASK_BENCH_SHOTS=<dir> it also writes one PPM picture per effect. After
// the table it lists the GL calls of each effect's frame by entry point.
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "audio/audio_system.h"
#include "audio/song.h"
#include "demo/effects.h"
#include "demo/test_demo.h"
#include "host/app.h"
#include "render/shader_preprocessor.h"
#include "fsys/source.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/startup_times.h"
#include "platform/window.h"
#include "render/asset_store.h"
#include "render/material.h"
#include "render/mesh.h"
#include "render/scene.h"
#include "render/shader.h"
#include "render/texture.h"

#include "allocation_count.h"

namespace {

using Clock = std::chrono::steady_clock;

long long glCalls = 0;
double glSeconds = 0.0;

double threadSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// Calls per hooked entry point, for the breakdown printed per effect.
struct EntryPoint {
    const char* name;
    long long calls;
};
std::vector<EntryPoint> entryPoints;

// Counts and times calls through one of libepoxy's dispatch pointers. Installed
// after warm-up frames, when the pointers already hold the resolved functions.
template <auto Slot, typename Sig>
struct GlHook;

template <auto Slot, typename R, typename... A>
struct GlHook<Slot, R (*)(A...)> {
    static inline R (*real)(A...) = nullptr;
    static inline size_t entry = 0;
    static R call(A... args)
    {
        ++glCalls;
        ++entryPoints[entry].calls;
        const double t0 = threadSeconds();
        if constexpr (std::is_void_v<R>) {
            real(args...);
            glSeconds += threadSeconds() - t0;
        } else {
            R r = real(args...);
            glSeconds += threadSeconds() - t0;
            return r;
        }
    }
    static void install(const char* name)
    {
        real = *Slot;
        *Slot = &call;
        entry = entryPoints.size();
        entryPoints.push_back({name, 0});
    }
};

// The hooks' own cost. Reading the thread's CPU clock is a system call (about
// 2 us on a virtual machine), and of the two reads around each GL call, part falls
// outside the span counted as GL: without this correction a frame of 200 GL calls
// would show some 0.4 ms of "engine" time that is the benchmark's. Measured on
// hooked calls of an empty function, the median of several batches.
struct HookCost {
    double outside = 0.0; // per call, counted as engine time
    double inside = 0.0;  // per call, counted as GL time
};

void noGlCall() { }
void (*noGlSlot)() = &noGlCall;

HookCost measureHookCost()
{
    using Hook = GlHook<&noGlSlot, void (*)()>;
    if (Hook::real == nullptr)
        Hook::install("(calibration)");
    const long long callsBefore = glCalls;
    const double glBefore = glSeconds;
    std::vector<double> outside, inside;
    const int batches = 9, perBatch = 200;
    for (int b = 0; b < batches; ++b) {
        const double gl0 = glSeconds;
        const double c0 = threadSeconds();
        for (int i = 0; i < perBatch; ++i)
            (*noGlSlot)();
        const double total = threadSeconds() - c0;
        const double in = glSeconds - gl0;
        outside.push_back((total - in) / perBatch);
        inside.push_back(in / perBatch);
    }
    glCalls = callsBefore;
    glSeconds = glBefore;
    std::sort(outside.begin(), outside.end());
    std::sort(inside.begin(), inside.end());
    return {outside[batches / 2], inside[batches / 2]};
}

#define HOOK(name) GlHook<&epoxy_##name, decltype(epoxy_##name)>::install(#name)

bool hasMultiBind()
{
    return epoxy_gl_version() >= 44 || epoxy_has_gl_extension("GL_ARB_multi_bind");
}

// Calls every hooked entry point once, harmlessly, so that libepoxy has resolved
// it: a hook over an unresolved pointer would call the resolver, which rewrites it.
void resolveHookedEntryPoints()
{
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_UNIFORM_BUFFER, buffer);
    glBufferData(GL_UNIFORM_BUFFER, 16, nullptr, GL_DYNAMIC_DRAW);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, 16, &buffer);
    glBindBufferRange(GL_UNIFORM_BUFFER, 0, buffer, 0, 16);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    glDeleteBuffers(1, &buffer);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Program 0 is no program: these only raise errors, cleared below.
    glGetUniformLocation(0, "none");
    glGetUniformBlockIndex(0, "none");
    glUniformBlockBinding(0, 0, 0);
    if (hasMultiBind())
        glBindTextures(0, 0, nullptr);
    while (glGetError() != GL_NO_ERROR) { }
}

void hookGl()
{
    resolveHookedEntryPoints();
    HOOK(glClear);
    HOOK(glEnable);
    HOOK(glDisable);
    HOOK(glBindFramebuffer);
    HOOK(glViewport);
    HOOK(glUseProgram);
    HOOK(glUniform1f);
    HOOK(glUniform1i);
    HOOK(glUniform3f);
    HOOK(glUniform3fv);
    HOOK(glUniformMatrix4fv);
    HOOK(glUniformMatrix3fv);
    HOOK(glActiveTexture);
    HOOK(glBindTexture);
    if (hasMultiBind())
        HOOK(glBindTextures);
    HOOK(glBindVertexArray);
    HOOK(glDrawElements);
    HOOK(glDrawArrays);
    HOOK(glBindBuffer);
    HOOK(glBufferSubData);
    HOOK(glBufferData);
    HOOK(glBindBufferRange);
    HOOK(glUniformBlockBinding);
    HOOK(glGetUniformBlockIndex);
    HOOK(glGetUniformLocation);
    HOOK(glDepthMask);
    HOOK(glBlendFunc);
    HOOK(glGenBuffers);
    HOOK(glDeleteBuffers);
    HOOK(glGetIntegerv);
    HOOK(glGetError);
}

Material* addMaterial(MaterialStore& materials, ShaderMap& shaders, TextureStore& textures, const char* name,
                      const char* texture, const char* emission, float exponent, float multiplier)
{
    auto* m = new Material(name, shaders.get("geometry"), textures.get(texture), textures.get(emission),
                           exponent, multiplier, glm::vec3(1.0f));
    materials.addMaterial(name, m);
    return m;
}

Instance* place(Scene& scene, MeshStore& meshes, MaterialStore& materials, const char* mesh,
                const char* material, glm::vec3 position, float scale = 1.0f, float turn = 0.0f,
                const std::string& name = "")
{
    auto* instance = new Instance(meshes.get(mesh), materials.get(material), position, glm::vec3(scale),
                                  glm::angleAxis(turn, glm::vec3(0.0f, 1.0f, 0.0f)));
    scene.addPointerToScene(name, instance);
    return instance;
}

void addCamera(Scene& scene, glm::vec3 eye, glm::vec3 target, float fovRadians)
{
    auto* camera = new Camera();
    camera->setPerspective(glm::degrees(fovRadians), 1280.0f, 720.0f, 0.1f, 200.0f);
    camera->lookAt(eye, target);
    scene.giveCamera(camera);
}

void addLight(Scene& scene, glm::vec3 position, glm::vec3 target, glm::vec3 color, float energy, bool shadow)
{
    scene.giveLight(new Light(position, target - position, color, energy, 75.0f, 1.0f, shadow, true));
}

void writePpm(const std::string& path, int w, int h)
{
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    for (int y = h - 1; y >= 0; --y)
        std::fwrite(rgb.data() + static_cast<size_t>(y) * w * 3, 1, static_cast<size_t>(w) * 3, f);
    std::fclose(f);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void run(Clock::time_point processStart, Window& window, Song& song, bool startupOnly);

} // namespace

int main(int argc, char** argv)
{
    const auto processStart = Clock::now();
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    globalLog = std::make_unique<LogSink>();
    preprocessorInterpreterSetup = Brask_Init;
    setenv("BRASK_NO_DIALOGS", "1", 1);
    fsys::setAssetSource(fsys::SOURCE_DIR, std::string(BRASK_SOURCE_DIR) + "/data/");
    initializeSystem();
    Settings settings(1280, 720, false, false, "demo bench");
    auto window = std::make_unique<Window>(settings);
    auto song = std::make_unique<Song>("music/short.xm", 125.0, Song::SONG_TRACKER);
    // An argument "startup" stops after the start-up figure.
    run(processStart, *window, *song, argc > 1 && std::string(argv[1]) == "startup");
    song.reset();
    window.reset();
    cleanupSystem();
    return 0;
}

namespace {

// Everything that holds GL objects lives here, so it goes before the window's context.
void run(Clock::time_point processStart, Window& window, Song& song, bool startupOnly)
{
    const int width = 1280, height = 720;
    MeshStore meshes;
    TextureStore textures;
    ShaderMap shaders;
    MaterialStore materials;
    meshes.loadAssets();
    textures.loadTextureAssets();
    std::vector<std::string> files;
    fsys::listDirectoryFiles("shaders/", files);
    for (const std::string& file : files)
        shaders.loadFile(file);
    AssetStore assets(materials, textures, shaders, meshes);
    addMaterial(materials, shaders, textures, "titan", "marble", "runes", 64, 1.0f);
    addMaterial(materials, shaders, textures, "stone", "concrete", "black", 16, 0.25f);
    addMaterial(materials, shaders, textures, "floor", "tiles", "black", 32, 0.5f);
    addMaterial(materials, shaders, textures, "figure", "sand", "black", 128, 1.5f);
    addMaterial(materials, shaders, textures, "ember", "ember", "ember", 8, 0.0f);
    addMaterial(materials, shaders, textures, "metal", "concrete", "black", 256, 2.0f);
    addMaterial(materials, shaders, textures, "scales", "scales", "black", 64, 1.25f);
    addMaterial(materials, shaders, textures, "sand", "sand", "black", 8, 0.25f);

    Scene pate, rooms, matelija;
    addLight(pate, {16, 22, 18}, {0, 3, 0}, {1.0f, 0.82f, 0.62f}, 14.0f, true);
    place(pate, meshes, materials, "titans4b", "titan", {0, 0, 0});
    place(pate, meshes, materials, "ground", "floor", {0, 0, 0});
    place(pate, meshes, materials, "rock", "stone", {-17, 0, -12}, 2.2f, 0.4f);
    place(pate, meshes, materials, "rock", "stone", {19, 0, -6}, 1.6f, 1.3f);
    addCamera(pate, {0, 4, 36}, {0, 6, 0}, 0.75f);

    addLight(rooms, {6, 16, 8}, {0, 0, -2}, {1.0f, 0.9f, 0.8f}, 9.0f, true);
    addLight(rooms, {2.5f, 2.4f, -3}, {2.5f, 0, -3}, {1.0f, 0.5f, 0.2f}, 2.5f, false);
    addLight(rooms, {0, 4, -12}, {0, 0, -12}, {0.9f, 0.6f, 0.4f}, 1.5f, false);
    addLight(rooms, {0, 4.5f, -24}, {0, 0, -24}, {0.4f, 0.6f, 1.0f}, 3.0f, false);
    place(rooms, meshes, materials, "rooms", "stone", {0, 0, 0});
    place(rooms, meshes, materials, "ukkeli", "figure", {-1.5f, 0, -1.5f}, 1.0f, 0.5f, "_ukkeli");
    place(rooms, meshes, materials, "brazier", "metal", {2.5f, 0, -3});
    place(rooms, meshes, materials, "sphere", "ember", {2.5f, 1.45f, -3}, 0.3f, 0.0f, "_empty.emit");
    addCamera(rooms, {-4.5f, 2.2f, 4.5f}, {0.5f, 1.2f, -2.2f}, 0.9f);

    addLight(matelija, {-22, 10, 4}, {0, 0, 0}, {1.0f, 0.62f, 0.36f}, 16.0f, true);
    addLight(matelija, {18, 6, 10}, {0, 0, 0}, {0.45f, 0.6f, 1.0f}, 3.0f, false);
    place(matelija, meshes, materials, "serpent", "scales", {0, 0, 0});
    place(matelija, meshes, materials, "ground", "sand", {0, 0, 0});
    place(matelija, meshes, materials, "rock", "stone", {-6, 0, -7}, 1.4f, 0.2f);
    place(matelija, meshes, materials, "brazier", "metal", {-8, 0, -3}, 1.2f);
    place(matelija, meshes, materials, "sphere", "ember", {-8, 1.75f, -3}, 0.35f, 0.0f, "_empty.emit");
    addCamera(matelija, {6, 2.2f, 12}, {-2, 1.2f, 0}, 0.8f);

    auto demo = std::make_unique<TestDemo>(window, song, assets);
    demo->getSceneMap()["pate"] = &pate;
    demo->getSceneMap()["rooms"] = &rooms;
    demo->getSceneMap()["matelija"] = &matelija;

    auto frameParams = [](int effect, int frame) {
        return ParameterMap{{"effect", static_cast<float>(effect)},
                            {"p_time", 10.0f + frame / 60.0f},
                            {"p_rotation", 1.0f},
                            {"p_overlay_alpha", 0.8f}};
    };
    {
        const StartupPhase phase("first frame");
        demo->render(0.0f, frameParams(0, 0));
        glFinish();
    }
    const double startup = std::chrono::duration<double>(Clock::now() - processStart).count();
    std::printf("start-up to first complete frame (all assets loaded): %.0f ms\n", startup * 1e3);
    reportStartupTimes(); // the phases, on standard error with BRASK_STARTUP_TIMES=1
    if (startupOnly)
        return;

    // Warm up every effect so every GL entry point is resolved before hooking.
    for (int e = 0; e < kEffectCount; ++e)
        for (int i = 0; i < 2; ++i)
            demo->render(0.0f, frameParams(e, i));
    glFinish();
    hookGl();

    const char* shots = std::getenv("BRASK_BENCH_SHOTS");
    const int frames = 15;
    std::printf("%-8s %12s %16s %14s %10s %12s\n", "effect", "median ms", "engine CPU ms", "GL thread ms",
                "GL calls", "allocations");
    std::vector<std::string> breakdowns;
    std::vector<double> hookCosts;
    for (int e = 0; e < kEffectCount; ++e) {
        std::vector<double> total, engine, inGl;
        long long calls = 0;
        size_t frameAllocations = 0;
        const HookCost hook = measureHookCost();
        hookCosts.push_back(hook.outside + hook.inside);
        for (int i = 0; i < frames; ++i) {
            ParameterMap params = frameParams(e, i);
            glCalls = 0;
            glSeconds = 0.0;
            for (EntryPoint& entry : entryPoints)
                entry.calls = 0;
            const size_t allocationsBefore = allocationCount();
            const auto t0 = Clock::now();
            const double c0 = threadSeconds();
            // Moved in: the copy a player makes of its map is the player's cost, not the frame's.
            demo->render(0.0f, std::move(params));
            const double cpu = threadSeconds() - c0;
            frameAllocations = allocationCount() - allocationsBefore;
            glFinish();
            total.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
            engine.push_back(cpu - glSeconds - glCalls * hook.outside);
            inGl.push_back(glSeconds - glCalls * hook.inside);
            calls = glCalls;
        }
        std::printf("%-8d %12.2f %16.3f %14.2f %10lld %12zu\n", e, median(total) * 1e3, median(engine) * 1e3,
                    median(inGl) * 1e3, calls, frameAllocations);
        // The last frame's calls by entry point, most first.
        std::vector<EntryPoint> used;
        for (const EntryPoint& entry : entryPoints)
            if (entry.calls > 0)
                used.push_back(entry);
        std::sort(used.begin(), used.end(),
                  [](const EntryPoint& a, const EntryPoint& b) { return a.calls > b.calls; });
        std::string line = "GL calls of effect " + std::to_string(e) + ":";
        for (const EntryPoint& entry : used)
            line += " " + std::string(entry.name) + " " + std::to_string(entry.calls);
        breakdowns.push_back(line);
        if (shots) {
            demo->render(0.0f, frameParams(e, frames));
            writePpm(std::string(shots) + "/effect" + std::to_string(e) + ".ppm", width, height);
        }
    }
    for (const std::string& line : breakdowns)
        std::printf("%s\n", line.c_str());
    std::printf("timing hooks: %.2f us per GL call, taken out of the engine and GL figures\n",
                median(hookCosts) * 1e6);
    if (shots) {
        ParameterMap p = frameParams(1, 0);
        p["overlay_id"] = 2.0f;
        demo->render(0.0f, p);
        writePpm(std::string(shots) + "/overlay_credits.ppm", width, height);
    }
}

} // namespace
