// GPU programs made from one GLSL file holding both stages, with their uniform
// caches and hot reloading, kept by base name in the ShaderMap.
#pragma once

#include <epoxy/gl.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "fsys/file.h"
#include "render/gl_object.h"
#include "render/shader_preprocessor.h"
#include "core/parameter_map.h"

// Prepended to the preprocessed text of every stage.
inline constexpr const char* kShaderVersionLine = "#version 330\n";
inline constexpr const char* kVertexDefine = "#define VERTEX\n";
inline constexpr const char* kFragmentDefine = "#define FRAGMENT\n";

// A linked GL program. Owns its GL program object.
class ShaderProgram {
public:
    // Nothing compiled: not usable.
    ShaderProgram() = default;
    // Compiles `source` once per stage, behind the version line and the stage define.
    explicit ShaderProgram(const char* source);
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    // Compiles both stages and links them; false when a stage fails to compile or
    // the program fails to link (then no GL program is kept).
    bool build(const char* vertexText, const char* fragmentText);
    // Both stages compiled and the program linked.
    bool isUsable() const { return vertexCompiled && fragmentCompiled && linked; }
    // Makes this the GL's current program (glUseProgram).
    void use() const;
    // The GL program name, 0 when none is kept.
    GLuint id() const { return program.id(); }

    bool vertexCompiled = false;
    bool fragmentCompiled = false;
    bool linked = false;
    // What the compiler or linker said about the stage that failed; empty when usable.
    std::string failureLog;

private:
    GLProgram program;
};

// Compiles a stage object; logs "GLSL: <label>: <log>" whenever the compiler says
// anything (warnings too). The compile status.
bool compileStage(GLuint shader, const char* label);
// The same, also handing back what the compiler said.
bool compileStage(GLuint shader, const char* label, std::string& messages);

class Shader {
public:
    // `path` is relative to the asset source ("shaders/" + file name). A shader
    // that does not compile is fatal here.
    explicit Shader(const std::string& path);
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    std::string getBasename() const;
    // Makes the current program the GL's current program.
    void use() const { program->use(); }
    // Recompiles when the file is newer (or always with `force`); a failed
    // recompile keeps the current program and its caches.
    void reload(bool force);
    // Location in the current program, -1 when absent; asks the GL once per name.
    GLint getUniformLocation(const std::string& name);
    // Points sampler `name` of the current program (in use) at texture unit
    // `unit`; answers false when the program has no such sampler.
    bool setSampler(const std::string& name, int unit);
    // Uploads every "p_" parameter (3+ characters) that is an active uniform of the
    // current program, which must be in use already.
    void setParameters(const ParameterMap& params);

    std::unique_ptr<ShaderProgram> program;
    std::string path;
    fsys::File file;
    std::unordered_map<std::string, GLint> uniformLocations;
    // Filled and read by the pipeline.
    std::unordered_map<std::string, GLuint> blockIndices;
    // Every file the last compile read, the shader's own first, as the
    // preprocessor listed them ("// source N: path"): index N is the source string
    // number in the compiler's messages.
    std::vector<std::string> sourceFiles;
    // Why the last reload failed (the compiler's messages); empty after a good one.
    std::string reloadError;
};

// A new program from what the preprocessor makes of `file`; never null, but not
// usable when preprocessing, compiling or linking failed.
std::unique_ptr<ShaderProgram> compileShaderFile(Shader& shader, fsys::File& file);

// Every loaded shader by base name: shaders/gbuffer.glsl is "gbuffer".
class ShaderMap {
public:
    ShaderMap();
    ~ShaderMap();
    ShaderMap(const ShaderMap&) = delete;
    ShaderMap& operator=(const ShaderMap&) = delete;

    // Loads "shaders/" + filename, replacing (and destroying) any shader of the same
    // base name. The new shader's program.
    ShaderProgram* loadFile(const std::string& filename);
    // The shader stored under `basename`; fatal when there is none.
    Shader* get(const std::string& basename);
    void reloadShaders(bool force_reload = false);
    // Every shader, by base name.
    const std::unordered_map<std::string, std::unique_ptr<Shader>>& all() const { return shaders; }

private:
    std::unordered_map<std::string, std::unique_ptr<Shader>> shaders;
};
