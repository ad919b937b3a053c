// A set of shader files, written to a directory of their own, expanded by the
// engine's preprocessor script (scripts/preprocessor.tcl) in the preprocessor's
// interpreter, as Shader does. The input holds the files' texts separated by
// NUL bytes, in the order of kFiles; the first is the shader processed. A
// missing part is a missing file.
#include "core/log.h"
#include "fsys/source.h"
#include "render/shader_preprocessor.h"
#include "support/test_paths.h"

#include <tcl.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kFiles[] = {
    "shaders/main.glsl", "shaders/include/a.glsl", "shaders/include/b.glsl", "shaders/common.glsl",
    "lib/c.glsl",
};

// The engine's buildDataPath, the one engine command the script uses.
int buildDataPathCommand(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    if (objc != 2) {
        Tcl_WrongNumArgs(interp, 1, objv, "path");
        return TCL_ERROR;
    }
    const std::string path = fsys::buildDataPath(Tcl_GetString(objv[1]));
    Tcl_SetObjResult(interp, Tcl_NewStringObj(path.c_str(), -1));
    return TCL_OK;
}

int setup(Tcl_Interp* interp)
{
    Tcl_CreateObjCommand(interp, "buildDataPath", buildDataPathCommand, nullptr, nullptr);
    return 0;
}

fs::path root;
std::unique_ptr<ShaderPreprocessor> preprocessor;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** argv)
{
    Tcl_FindExecutable((*argv)[0]);
    globalLog = std::make_unique<LogSink>();
    root = fs::temp_directory_path() / ("brask-fuzz-shader-" + std::to_string(getpid()));
    fs::create_directories(root / "scripts");
    fs::copy_file(fs::path(braskSourceDir()) / "data/scripts/preprocessor.tcl",
                  root / "scripts/preprocessor.tcl", fs::copy_options::overwrite_existing);
    fsys::setAssetSource(fsys::SOURCE_DIR, root.string() + "/");
    preprocessor = std::make_unique<ShaderPreprocessor>(setup);
    std::atexit([] {
        preprocessor.reset();
        globalLog.reset();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (const char* file : kFiles) {
        const fs::path path = root / file;
        std::error_code ignored;
        fs::remove(path, ignored);
        if (rest.data() == nullptr)
            continue;
        const size_t end = rest.find('\0');
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    const std::optional<std::string> text = preprocessor->process(kFiles[0]);
    // The script answers every file set, missing files included, with text.
    if (!text || text->rfind("// source 0: shaders/main.glsl\n", 0) != 0)
        std::abort();
    return 0;
}
