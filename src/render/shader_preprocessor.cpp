#include "render/shader_preprocessor.h"

#include <cstdio>

#include "fsys/file.h"
#include "core/log.h"
#include "core/tcl_error.h"

ShaderPreprocessor* sharedPreprocessor = nullptr;
int (*preprocessorInterpreterSetup)(Tcl_Interp* interp) = nullptr;

namespace {
// Asset-relative path of the data script that defines process_shader.
constexpr const char* kPreprocessorScript = "scripts/preprocessor.tcl";

} // namespace

ShaderPreprocessor::ShaderPreprocessor(int (*setup)(Tcl_Interp*))
    : interpreter(Tcl_CreateInterp())
{
    // Only the built-in commands and the engine: no Tcl library initialisation.
    const int code = setup ? setup(interpreter) : TCL_ERROR;
    if (code != 0)
        globalLog->error("Couldn't load brask! Error code: %d", code);
    globalLog->info("Initialized brask");

    fsys::File script(kPreprocessorScript);
    const int evalCode = Tcl_EvalEx(interpreter, script.c_str(), -1, 0);
    globalLog->debug("prepros code: %d", evalCode);
    // A broken script does not stop the engine here (the first shader will fail),
    // but its author gets the line where it broke.
    if (evalCode == TCL_ERROR)
        globalLog->info("%s line %d: %s", kPreprocessorScript, Tcl_GetErrorLine(interpreter),
                        tclErrorInformation(interpreter, evalCode).c_str());
    std::printf("preprocessor.tcl result: %s\n", Tcl_GetStringResult(interpreter));
    std::fflush(stdout);
    Tcl_ResetResult(interpreter);
}

ShaderPreprocessor::~ShaderPreprocessor()
{
    Tcl_DeleteInterp(interpreter);
}

std::optional<std::string> ShaderPreprocessor::process(const std::string& path)
{
    // The path is one word of its own, whatever characters it holds.
    Tcl_Obj* words[2] = {Tcl_NewStringObj("process_shader", -1),
                         Tcl_NewStringObj(path.data(), static_cast<int>(path.size()))};
    for (Tcl_Obj* word : words)
        Tcl_IncrRefCount(word);
    const int code = Tcl_EvalObjv(interpreter, 2, words, TCL_EVAL_GLOBAL);
    for (Tcl_Obj* word : words)
        Tcl_DecrRefCount(word);

    if (code == TCL_ERROR) {
        globalLog->info("Preprocessing %s failed: %s", path.c_str(),
                        tclErrorInformation(interpreter, code).c_str());
        Tcl_ResetResult(interpreter);
        return std::nullopt;
    }
    int length = 0;
    const char* text = Tcl_GetStringFromObj(Tcl_GetObjResult(interpreter), &length);
    std::string result(text, static_cast<size_t>(length));
    Tcl_ResetResult(interpreter);
    return result;
}

void destroySharedPreprocessor()
{
    delete sharedPreprocessor;
    sharedPreprocessor = nullptr;
}
