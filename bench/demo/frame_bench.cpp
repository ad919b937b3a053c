// Frame cost of the demo at 1280 x 720: per effect the median frame time, the
// engine's own CPU time per frame outside GL calls and the GL calls per frame;
// and the start-up time to the first complete frame with every asset loaded.
// The scenes approximate the production's (same meshes, materials and lights).
// With BRASK_BENCH_SHOTS=<dir> it also writes one PPM picture per effect. After
// the table it lists the GL calls of each effect's frame by entry point.
// Then, apart from those figures, the time per pass: each draw and clear timed
// between two glFinish calls and added up by program and target framebuffer.
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "audio/audio_system.h"
#include "audio/song.h"
#include "demo/effects.h"
#include "demo/script_demo.h"
#include "host/script_handles.h"
#include "demo/test_demo.h"
#include "host/app.h"
#include "render/shader_preprocessor.h"
#include "fsys/source.h"
#include "core/log.h"
#include "core/settings.h"
#include "core/startup_times.h"
#include "platform/window.h"
#include "render/asset_store.h"
#include "render/gl_state.h"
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

double cpuSeconds(clockid_t clock)
{
    timespec ts;
    clock_gettime(clock, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

double threadSeconds()
{
    return cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
}

// Every thread's, the renderer's workers too: steadier than wall time on a busy machine.
double processSeconds()
{
    return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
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
    if (GLState::contextHasMultiBind())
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
    if (GLState::contextHasMultiBind())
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
    // Made by the frame's passes since the warm-up frames resolved them.
    HOOK(glDrawBuffers);
    HOOK(glDepthFunc);
    HOOK(glBlitFramebuffer);
    HOOK(glIsEnabled);
    HOOK(glGetBooleanv);
}

// Where the per-pass loop adds up its times: names for the programs and
// framebuffers, and the times and calls per label in the current frame.
struct PassTime {
    double wall = 0.0;
    double cpu = 0.0; // all threads
    int calls = 0;
};
struct PassProfile {
    std::map<GLuint, std::string> programs;
    std::map<GLuint, std::string> framebuffers;
    std::vector<std::string> order; // labels in the order they first ran
    std::map<std::string, PassTime> frame;
};
PassProfile* passProfile = nullptr;

std::string nameOf(const std::map<GLuint, std::string>& names, GLint id)
{
    const auto it = names.find(static_cast<GLuint>(id));
    return it != names.end() ? it->second : "#" + std::to_string(id);
}

std::string passLabel(const char* what)
{
    GLint program = 0, framebuffer = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    const std::string target = nameOf(passProfile->framebuffers, framebuffer);
    if (what)
        return std::string(what) + " -> " + target;
    return nameOf(passProfile->programs, program) + " -> " + target;
}

std::string clearLabel(GLbitfield mask)
{
    std::string bits;
    if (mask & GL_COLOR_BUFFER_BIT)
        bits = "colour";
    if (mask & GL_DEPTH_BUFFER_BIT)
        bits += bits.empty() ? "depth" : "+depth";
    return "clear " + bits;
}

// Finishes the work queued before a call, then times the call through its own
// completion, adding the time to the label of the pass it belongs to.
template <auto Slot, typename Sig>
struct PassHook;

template <auto Slot, typename... A>
struct PassHook<Slot, void (*)(A...)> {
    static inline void (*real)(A...) = nullptr;
    static inline std::string (*label)(A...) = nullptr;
    static void call(A... args)
    {
        glFinish();
        const std::string name = label(args...);
        const auto t0 = Clock::now();
        const double c0 = processSeconds();
        real(args...);
        glFinish();
        PassTime& entry = passProfile->frame[name];
        entry.cpu += processSeconds() - c0;
        entry.wall += std::chrono::duration<double>(Clock::now() - t0).count();
        ++entry.calls;
        auto& order = passProfile->order;
        if (std::find(order.begin(), order.end(), name) == order.end())
            order.push_back(name);
    }
    static void install(std::string (*labelOf)(A...))
    {
        real = *Slot;
        label = labelOf;
        *Slot = &call;
    }
    static void uninstall() { *Slot = real; }
};

using ClearHook = PassHook<&epoxy_glClear, decltype(epoxy_glClear)>;
using DrawElementsHook = PassHook<&epoxy_glDrawElements, decltype(epoxy_glDrawElements)>;
using DrawArraysHook = PassHook<&epoxy_glDrawArrays, decltype(epoxy_glDrawArrays)>;
using BlitHook = PassHook<&epoxy_glBlitFramebuffer, decltype(epoxy_glBlitFramebuffer)>;

void hookPasses(PassProfile& profile)
{
    passProfile = &profile;
    ClearHook::install([](GLbitfield mask) { return passLabel(clearLabel(mask).c_str()); });
    DrawElementsHook::install([](GLenum, GLsizei, GLenum, const void*) { return passLabel(nullptr); });
    DrawArraysHook::install([](GLenum, GLint, GLsizei) { return passLabel(nullptr); });
    BlitHook::install([](GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield mask, GLenum) {
        return passLabel(mask & GL_DEPTH_BUFFER_BIT ? "copy depth" : "copy");
    });
}

void unhookPasses()
{
    ClearHook::uninstall();
    DrawElementsHook::uninstall();
    DrawArraysHook::uninstall();
    BlitHook::uninstall();
    passProfile = nullptr;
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

// What a run measures: everything, start-up alone, or start-up and the passes.
enum class Mode { All, Startup, Passes };

// One row of the frame figures: a demo drawing effect `effect` of its own.
struct MeasuredEffect {
    std::string label;
    DemoBase* demo;
    int effect;
};

void run(Clock::time_point processStart, Window& window, Song& song, Mode mode);
void measureFrames(const std::vector<MeasuredEffect>& rows, ParameterMap (*frameParams)(int, int));
// The script-declared demo beside the built-in one: rows of the same pictures.
std::vector<MeasuredEffect> scriptDemoRows(ScriptDemo& script, Scene& matelija, Tcl_Interp* interp);
void writeShots(TestDemo& demo, ParameterMap (*frameParams)(int, int), int width, int height,
                const std::string& directory);
void profilePasses(TestDemo& demo, ShaderMap& shaders, ParameterMap (*frameParams)(int, int));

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
    // "startup" stops after the start-up figure; "passes" skips the frame figures.
    const std::string argument = argc > 1 ? argv[1] : "";
    run(processStart, *window, *song,
        argument == "startup"      ? Mode::Startup
            : argument == "passes" ? Mode::Passes
                                   : Mode::All);
    song.reset();
    window.reset();
    cleanupSystem();
    return 0;
}

namespace {

// Everything that holds GL objects lives here, so it goes before the window's context.
void run(Clock::time_point processStart, Window& window, Song& song, Mode mode)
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

    auto frameParams = [](int effect, int frame) -> ParameterMap {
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
    if (mode == Mode::Startup)
        return;

    // Warm up every effect so every GL entry point is resolved before hooking.
    for (int e = 0; e < kEffectCount; ++e)
        for (int i = 0; i < 2; ++i)
            demo->render(0.0f, frameParams(e, i));
    glFinish();
    hookGl();

    if (mode == Mode::All) {
        std::vector<MeasuredEffect> rows;
        for (int e = 0; e < kEffectCount; ++e)
            rows.push_back({std::to_string(e), demo.get(), e});
        // The script-declared demo: built-in effect 2 declared in the script (the
        // same picture), and the same with a callback of 20 script commands.
        Tcl_Interp* interp = Tcl_CreateInterp();
        Brask_Init(interp);
        ScriptDemo script(window, song, assets);
        script.getSceneMap()["matelija"] = &matelija;
        for (const MeasuredEffect& row : scriptDemoRows(script, matelija, interp))
            rows.push_back(row);
        for (int i = 0; i < 2; ++i)
            for (int e = 0; e < script.getEffectCount(); ++e)
                script.render(0.0f, frameParams(e, i));
        measureFrames(rows, frameParams);
        script_handles::withdraw(&script);
        script_handles::withdraw(&matelija);
        Tcl_DeleteInterp(interp);
    }
    if (const char* shots = std::getenv("BRASK_BENCH_SHOTS"))
        writeShots(*demo, frameParams, width, height, shots);
    profilePasses(*demo, shaders, frameParams);
}

// Per effect: median frame time, engine CPU outside GL, GL calls and allocations per frame.
void measureFrames(const std::vector<MeasuredEffect>& rows, ParameterMap (*frameParams)(int, int))
{
    const int frames = 15;
    // The last column adds up every thread's CPU time, the renderer's workers too.
    std::printf("%-14s %12s %16s %14s %10s %12s %14s\n", "effect", "median ms", "engine CPU ms",
                "GL thread ms", "GL calls", "allocations", "frame CPU ms");
    std::vector<std::string> breakdowns;
    std::vector<double> hookCosts;
    for (const MeasuredEffect& row : rows) {
        const int e = row.effect;
        std::vector<double> total, engine, inGl, frameCpu;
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
            const double p0 = processSeconds();
            const double c0 = threadSeconds();
            // Moved in: the copy a player makes of its map is the player's cost, not the frame's.
            row.demo->render(0.0f, std::move(params));
            const double cpu = threadSeconds() - c0;
            frameAllocations = allocationCount() - allocationsBefore;
            glFinish();
            total.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
            frameCpu.push_back(processSeconds() - p0);
            engine.push_back(cpu - glSeconds - glCalls * hook.outside);
            inGl.push_back(glSeconds - glCalls * hook.inside);
            calls = glCalls;
        }
        std::printf("%-14s %12.2f %16.3f %14.2f %10lld %12zu %14.2f\n", row.label.c_str(), median(total) * 1e3,
                    median(engine) * 1e3, median(inGl) * 1e3, calls, frameAllocations,
                    median(frameCpu) * 1e3);
        // The last frame's calls by entry point, most first.
        std::vector<EntryPoint> used;
        for (const EntryPoint& entry : entryPoints)
            if (entry.calls > 0)
                used.push_back(entry);
        std::sort(used.begin(), used.end(),
                  [](const EntryPoint& a, const EntryPoint& b) { return a.calls > b.calls; });
        std::string line = "GL calls of effect " + row.label + ":";
        for (const EntryPoint& entry : used)
            line += " " + std::string(entry.name) + " " + std::to_string(entry.calls);
        breakdowns.push_back(line);
    }
    for (const std::string& line : breakdowns)
        std::printf("%s\n", line.c_str());
    std::printf("timing hooks: %.2f us per GL call, taken out of the engine and GL figures\n",
                median(hookCosts) * 1e6);
}

// The handle text the binding makes for `address` of SWIG type `type` ("_p_Scene").
std::string handleText(const void* address, const char* type)
{
    unsigned char bytes[sizeof(void*)];
    std::memcpy(bytes, &address, sizeof bytes);
    std::string text = "_";
    char digits[3];
    for (unsigned char byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        text += digits;
    }
    return text + type;
}

std::vector<MeasuredEffect> scriptDemoRows(ScriptDemo& script, Scene& matelija, Tcl_Interp* interp)
{
    const int declared = script.addSceneEffect("matelija", "sky_direction {-1 0 0} "
                                                            "sky_color {1 0.33597749 0.11707562} "
                                                            "sky_dark {0.01 0.01 0.01} smoke 8 "
                                                            "lut colorlut_saturate");
    const int withCallback = script.addSceneEffect("matelija", "sky_direction {-1 0 0} "
                                                                "sky_color {1 0.33597749 0.11707562} "
                                                                "sky_dark {0.01 0.01 0.01} smoke 8 "
                                                                "lut colorlut_saturate");
    script_handles::expose(&script, "_p_ScriptDemo");
    script_handles::expose(&matelija, "_p_Scene");
    Tcl_SetVar(interp, "demo", handleText(&script, "_p_ScriptDemo").c_str(), TCL_GLOBAL_ONLY);
    Tcl_SetVar(interp, "scene", handleText(&matelija, "_p_Scene").c_str(), TCL_GLOBAL_ONLY);
    // Twenty commands: parameters read, sums, a turn, a light and a camera moved.
    const std::string setup = R"(
        proc twenty {params} {
            set t [getParamValue $params p_time]
            set r [getParamValue $params p_rotation]
            set a [expr {$t * 0.5}]
            set b [expr {sin($a) * 2.0}]
            set c [expr {cos($a) * 2.0}]
            setInstanceTurn $::scene _empty.emit $a
            setLightPosition $::scene 1 18 6 10
            setCameraLookAt $::scene 0 6 2.2 12 -2 1.2 0
            set d [getParamValue $params cam_in]
            set e [expr {$d + $b}]
            set f [expr {$e * $c}]
            set g [getParamValue $params camy]
            set h [expr {$g + $r}]
            setParamValue $params p_unused $h
            set i [llength $params]
            incr i
            set j [string length $params]
            set k [expr {$i + $j}]
            set l [expr {$k * 2}]
            return $l
        }
        ScriptDemo_setCallback $demo )" + std::to_string(withCallback) + " twenty\n";
    if (Tcl_Eval(interp, setup.c_str()) != TCL_OK)
        std::fprintf(stderr, "callback set-up failed: %s\n", Tcl_GetStringResult(interp));
    return {{"script 2", &script, declared}, {"script 2 + cb", &script, withCallback}};
}

// One picture per effect (at the frame after the 15 measured) and one with the
// credits overlay, into `directory`.
void writeShots(TestDemo& demo, ParameterMap (*frameParams)(int, int), int width, int height,
                const std::string& directory)
{
    const int kShotFrame = 15;
    for (int e = 0; e < kEffectCount; ++e) {
        demo.render(0.0f, frameParams(e, kShotFrame));
        writePpm(directory + "/effect" + std::to_string(e) + ".ppm", width, height);
    }
    ParameterMap p = frameParams(1, 0);
    p["overlay_id"] = 2.0f;
    demo.render(0.0f, p);
    writePpm(directory + "/overlay_credits.ppm", width, height);
}

// Per effect, the median over a few frames of each pass's time in a frame.
void profilePasses(TestDemo& demo, ShaderMap& shaders, ParameterMap (*frameParams)(int, int))
{
    PassProfile profile;
    for (const auto& [name, shader] : shaders.all())
        profile.programs[shader->program->id()] = name;
    profile.framebuffers = {{0, "screen"},
                            {demo.getGeometryBuffer()->framebufferId(), "geometry buffer"},
                            {demo.getShadowBuffer()->framebufferId(), "shadow buffer"},
                            {demo.getColorBuffer()->framebufferId(), "colour buffer"},
                            {demo.getBloomBuffer()->framebufferId(), "bloom buffer"},
                            {demo.getShadingTarget()->framebufferId(), "colour buffer + depth"}};
    hookPasses(profile);
    const int frames = 5;
    std::printf(
        "\ntime per pass (median of %d frames; glFinish around each draw and clear; CPU: all threads)\n",
        frames);
    for (int e = 0; e < kEffectCount; ++e) {
        profile.order.clear();
        std::map<std::string, std::vector<double>> wall, cpu;
        std::map<std::string, int> calls;
        std::vector<double> wallSums, cpuSums;
        for (int i = 0; i < frames; ++i) {
            profile.frame.clear();
            demo.render(0.0f, frameParams(e, i));
            double wallSum = 0.0, cpuSum = 0.0;
            for (const auto& [name, entry] : profile.frame) {
                wall[name].push_back(entry.wall);
                cpu[name].push_back(entry.cpu);
                calls[name] = entry.calls;
                wallSum += entry.wall;
                cpuSum += entry.cpu;
            }
            wallSums.push_back(wallSum);
            cpuSums.push_back(cpuSum);
        }
        std::printf("effect %d:\n  %-40s %6s %10s %10s\n", e, "pass (program -> target)", "calls", "ms",
                    "CPU ms");
        for (const std::string& name : profile.order)
            std::printf("  %-40s %6d %10.2f %10.2f\n", name.c_str(), calls[name], median(wall[name]) * 1e3,
                        median(cpu[name]) * 1e3);
        std::printf("  %-40s %6s %10.2f %10.2f\n", "all passes", "", median(wallSums) * 1e3,
                    median(cpuSums) * 1e3);
    }
    unhookPasses();
}

} // namespace
