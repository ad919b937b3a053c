// Cost of ShaderMap::reloadShaders(false) when no file changed, for 20 shaders:
// the check a demo's reload key (or a per-frame file watch) pays every time.
// Also the time to load those 20 shaders through the Tcl preprocessor.
#include <SDL.h>
#include <epoxy/gl.h>
#include <fcntl.h>
#include <tcl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "fsys/source.h"
#include "core/log.h"
#include "host/app.h"
#include "render/shader.h"
#include "render/shader_preprocessor.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kShaders = 20;
constexpr int kCalls = 2000;

// This process_shader hands back the file's text unchanged, so the load time covers the trip
// through Tcl, compiling and linking, with hardly any preprocessing work.
const char* const kPreprocessor = "proc process_shader {path} { set f [open [buildDataPath $path]]; set t "
                                  "[read $f]; close $f; return $t }\n";

// One text holds both stages: VERTEX or FRAGMENT, when defined, selects the part that is compiled.
const char* const kShader =
    "#ifdef VERTEX\nlayout(location = 0) in vec3 position;\n"
    "uniform mat4 p_matrix;\nvoid main() { gl_Position = p_matrix * vec4(position, 1.0); }\n#endif\n"
    "#ifdef FRAGMENT\nuniform float p_time;\nout vec4 colour;\n"
    "void main() { colour = vec4(sin(p_time)); }\n#endif\n";

void writeText(const std::filesystem::path& file, const char* text)
{
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream closes at the end of this statement, so the text is flushed before
    // anything reads the file.
    std::ofstream(file) << text;
}

double millisecondsSince(Clock::time_point start)
{
    // The floating-point duration keeps fractions: 1500 us gives 1.5 ms, where an integer count
    // would give 1.
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main(int, char** argv)
{
    Tcl_FindExecutable(argv[0]);
    globalLog = std::make_unique<LogSink>();
    preprocessorInterpreterSetup = Brask_Init;
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    // SDL applies these attributes when it creates the window and context, so they have to be set
    // first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    // A failed window also leaves the context null, so the one check below covers both failures.
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "no GL context: %s\n", SDL_GetError());
        return 1;
    }

    // The process id keeps runs at the same time out of each other's files, and the whole
    // directory is removed at the end.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("brask-shader-bench-" + std::to_string(getpid()));
    writeText(dir / "scripts/preprocessor.tcl", kPreprocessor);
    for (int i = 0; i < kShaders; ++i)
        writeText(dir / ("shaders/s" + std::to_string(i) + ".glsl"), kShader);
    fsys::setAssetSource(fsys::SOURCE_DIR, dir.string() + "/");

    // The log lines go to /dev/null while timing, as to a console nobody reads.
    std::fflush(stderr);
    // This duplicate keeps the original stderr reachable, since dup2 below replaces the descriptor
    // itself.
    const int savedErr = dup(STDERR_FILENO);
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, STDERR_FILENO);

    double loadMs = 0;
    double perCallUs = 0;
    {
        // The inner scope destroys the map while the GL context still exists and stderr is still
        // redirected.
        ShaderMap map;
        Clock::time_point start = Clock::now();
        for (int i = 0; i < kShaders; ++i)
            map.loadFile("s" + std::to_string(i) + ".glsl");
        loadMs = millisecondsSince(start);

        map.reloadShaders(); // warm caches
        start = Clock::now();
        for (int call = 0; call < kCalls; ++call)
            map.reloadShaders();
        // Milliseconds become microseconds, then the mean: 50 ms over 2000 calls is 25 us per
        // call.
        perCallUs = millisecondsSince(start) * 1000.0 / kCalls;
    }

    // Flushing before the descriptor is restored sends any buffered log text to /dev/null rather
    // than the console.
    std::fflush(stderr);
    dup2(savedErr, STDERR_FILENO);
    close(devNull);
    close(savedErr);

    std::printf("shader load (preprocess, compile, link): %d shaders in %.1f ms (%.2f ms per shader)\n",
                kShaders, loadMs, loadMs / kShaders);
    std::printf("reloadShaders(false), nothing changed, %d shaders: %.2f us per call (%.3f us per shader)\n",
                kShaders, perCallUs, perCallUs / kShaders);

    destroySharedPreprocessor();
    std::filesystem::remove_all(dir);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
