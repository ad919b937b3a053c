// The shader preprocessor: a Tcl interpreter of its own in which the data script
// scripts/preprocessor.tcl defines `process_shader`, the step that turns a shader
// file's path into the GLSL text to compile (includes, generated code and so on).
#pragma once

#include <tcl.h>

#include <optional>
#include <string>

class ShaderPreprocessor {
public:
    // Creates the interpreter, registers the brask package in it and evaluates
    // scripts/preprocessor.tcl once.
    ShaderPreprocessor();
    // Deletes the interpreter.
    ~ShaderPreprocessor();
    ShaderPreprocessor(const ShaderPreprocessor&) = delete;
    ShaderPreprocessor& operator=(const ShaderPreprocessor&) = delete;

    // The text `process_shader` returns for an asset-relative shader path (possibly
    // empty); no value when the procedure raised an error, which is logged.
    std::optional<std::string> process(const std::string& path);

private:
    Tcl_Interp* interpreter;
};

// The one preprocessor of the process: created by the first Shader that finds it
// null, destroyed by its owner (the demo) through destroySharedPreprocessor().
extern ShaderPreprocessor* sharedPreprocessor;

// Deletes sharedPreprocessor (and its interpreter) and sets it back to null, so the
// next Shader starts a fresh one. Does nothing when there is none.
void destroySharedPreprocessor();
