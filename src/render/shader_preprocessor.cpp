#include "render/shader_preprocessor.h"

#include <cstdio>
#include <string>

#include "fsys/file.h"
#include "fsys/read_file.h"
#include "fsys/source.h"
#include "core/log.h"
#include "core/tcl_error.h"

ShaderPreprocessor* sharedPreprocessor = nullptr;
int (*preprocessorInterpreterSetup)(Tcl_Interp* interp) = nullptr;

namespace {
// Asset-relative path of the data script that defines process_shader.
constexpr const char* kPreprocessorScript = "scripts/preprocessor.tcl";

// readShaderSource PATH: the text of the shader file or include at PATH (relative
// to the asset source), read as UTF-8 with every line end made "\n", as Tcl's
// `read` with -translation auto gives it, but through fsys::readFile: a directory,
// named pipe or device, or a file over the limit of shader sources, is an error
// naming it instead of a wait or a read without end. The error code is
// {BRASK READ MISSING} when there is no such file, {BRASK READ REFUSED} otherwise.
int readShaderSourceCommand(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    if (objc != 2) {
        Tcl_WrongNumArgs(interp, 1, objv, "path");
        return TCL_ERROR;
    }
    const fsys::FileRead file =
        fsys::readFile(fsys::buildDataPath(Tcl_GetString(objv[1])), fsys::FileKind::ShaderSource);
    if (!file) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj(file.error.c_str(), -1));
        Tcl_SetErrorCode(interp, "BRASK", "READ", file.missing ? "MISSING" : "REFUSED", nullptr);
        return TCL_ERROR;
    }
    std::string text;
    text.reserve(file.bytes.size());
    for (size_t i = 0; i < file.bytes.size(); ++i) {
        if (file.bytes[i] != '\r') {
            text += file.bytes[i];
            continue;
        }
        text += '\n';
        if (i + 1 < file.bytes.size() && file.bytes[i + 1] == '\n')
            ++i;
    }
    Tcl_Encoding utf8 = Tcl_GetEncoding(nullptr, "utf-8");
    Tcl_DString converted;
    Tcl_ExternalToUtfDString(utf8, text.data(), static_cast<int>(text.size()), &converted);
    Tcl_FreeEncoding(utf8);
    Tcl_DStringResult(interp, &converted);
    return TCL_OK;
}

} // namespace

ShaderPreprocessor::ShaderPreprocessor(int (*setup)(Tcl_Interp*))
    : interpreter(Tcl_CreateInterp())
{
    // Only the built-in commands, the preprocessor's reader and the engine: no Tcl
    // library initialisation.
    addShaderSourceReader(interpreter);
    const int code = setup ? setup(interpreter) : TCL_ERROR;
    if (code != 0)
        globalLog->error("Couldn't load brask! Error code: %d", code);
    globalLog->info("Initialized brask");

    fsys::File script(kPreprocessorScript, fsys::FileKind::Script);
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
    ++depth;
    const int code = Tcl_EvalObjv(interpreter, 2, words, TCL_EVAL_GLOBAL);
    --depth;
    for (Tcl_Obj* word : words)
        Tcl_DecrRefCount(word);

    std::optional<std::string> result;
    if (code == TCL_ERROR) {
        globalLog->info("Preprocessing %s failed: %s", path.c_str(),
                        tclErrorInformation(interpreter, code).c_str());
    } else {
        int length = 0;
        const char* text = Tcl_GetStringFromObj(Tcl_GetObjResult(interpreter), &length);
        result = std::string(text, static_cast<size_t>(length));
    }
    Tcl_ResetResult(interpreter);
    if (retired && depth == 0)
        delete this;
    return result;
}

void addShaderSourceReader(Tcl_Interp* interp)
{
    Tcl_CreateObjCommand(interp, "readShaderSource", readShaderSourceCommand, nullptr, nullptr);
}

void destroySharedPreprocessor()
{
    if (sharedPreprocessor && sharedPreprocessor->running())
        sharedPreprocessor->retireWhenDone();
    else
        delete sharedPreprocessor;
    sharedPreprocessor = nullptr;
}
