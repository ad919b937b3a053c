// The shader preprocessor: a Tcl interpreter of its own in which the data script
// scripts/preprocessor.tcl defines `process_shader`, the step that turns a shader
// file's path into the GLSL text to compile (includes, generated code and so on).
#pragma once

#include <tcl.h>

#include <optional>
#include <string>

class ShaderPreprocessor {
public:
    // Creates the interpreter with the command readShaderSource (the script's
    // reader of shader files), lets `setup` register the engine's commands in it
    // (a non-zero answer is fatal) and evaluates scripts/preprocessor.tcl once.
    explicit ShaderPreprocessor(int (*setup)(Tcl_Interp*));
    // Deletes the interpreter.
    ~ShaderPreprocessor();
    ShaderPreprocessor(const ShaderPreprocessor&) = delete;
    ShaderPreprocessor& operator=(const ShaderPreprocessor&) = delete;

    // The text `process_shader` returns for an asset-relative shader path (possibly
    // empty); no value when the procedure raised an error, which is logged.
    std::optional<std::string> process(const std::string& path);

    // Whether process() is running (its script may be calling back into the engine).
    bool running() const { return depth > 0; }
    // Deletes the preprocessor as soon as the outermost process() returns.
    void retireWhenDone() { retired = true; }

private:
    Tcl_Interp* interpreter;
    int depth = 0;
    bool retired = false;
};

// Registers the command readShaderSource PATH in `interp`: the text of the shader
// file or include at PATH (relative to the asset source) through fsys::readFile,
// so a named pipe, device or directory, or a file over the limit of shader
// sources, is an error naming it (error code {BRASK READ MISSING} for a missing
// file, {BRASK READ REFUSED} for the others). Every preprocessor has it, and so
// has the script package, so scripts may source scripts/preprocessor.tcl.
void addShaderSourceReader(Tcl_Interp* interp);

// Registers the engine's script commands in a preprocessor's interpreter: the
// host installs its binding here at start-up, before any shader is built, so
// the renderer never depends on the script binding itself.
extern int (*preprocessorInterpreterSetup)(Tcl_Interp* interp);

// The one preprocessor of the process: created by the first Shader that finds it
// null, destroyed by its owner (the demo) through destroySharedPreprocessor().
extern ShaderPreprocessor* sharedPreprocessor;

// Deletes sharedPreprocessor (and its interpreter) and sets it back to null, so the
// next Shader starts a fresh one. Does nothing when there is none. Called while
// the preprocessor runs (its own script deleting the demo), the preprocessor goes
// when it returns.
void destroySharedPreprocessor();
