// GPU programs made from one GLSL file holding both stages, with their uniform
// caches and hot reloading, kept by base name in the ShaderMap.
#pragma once

#include <epoxy/gl.h>

#include <array>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <string_view>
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

class GLState;

// Lets the name maps be searched with a string_view, without building a string.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};
template <class T>
using NameMap = std::unordered_map<std::string, T, NameHash, std::equal_to<>>;

// Locations of the uniforms and blocks the engine feeds every pass, asked of the
// GL once per linked program.
struct EngineUniforms {
    GLint screenX = -1;
    GLint screenY = -1;
    GLint modelMatrix = -1;
    GLint normalMatrix = -1;
    GLint cameraPosition = -1;
    GLint cameraAspect = -1;
    GLint cameraNear = -1;
    GLint cameraFar = -1;
    GLint exponent = -1;
    GLint specularMultiplier = -1;
    GLint texture = -1;
    GLint emitMap = -1;
    GLuint transformBlock = GL_INVALID_INDEX;
    GLuint lightBlock = GL_INVALID_INDEX;
};

class Shader {
public:
    // `path` is relative to the asset source ("shaders/" + file name). A shader
    // that does not compile is fatal here.
    explicit Shader(const std::string& path);
    // The same, but a shader that does not compile is the caller's to handle:
    // program->isUsable() says whether it did.
    struct Unchecked {};
    Shader(const std::string& path, Unchecked);
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    std::string getBasename() const;
    // Makes the current program the GL's current program.
    void use() const { program->use(); }
    // The same through the frame's state cache.
    void use(GLState& state) const;
    // Recompiles when the file is newer (or always with `force`); a failed
    // recompile keeps the current program and its caches.
    void reload(bool force);
    // Location in the current program, -1 when absent; asks the GL once per name.
    GLint getUniformLocation(std::string_view name);
    // Points sampler `name` of the current program (in use) at texture unit
    // `unit`; answers false when the program has no such sampler.
    bool setSampler(std::string_view name, int unit);
    // Uploads every "p_" parameter (3+ characters) that is an active uniform of the
    // current program, which must be in use already.
    void setParameters(const ParameterMap& params);

    // The engine's uniforms of the current program; resolved on first use after a link.
    const EngineUniforms& engineUniforms();
    // Whether the blocks of the current program are attached to their binding
    // points yet: a program keeps that, so it is done once per link.
    bool blocksAttached = false;

    // Set a uniform of the current program, which must be in use, skipping the GL
    // call when the program already holds that value. Location -1 does nothing.
    void setFloat(GLint location, float value);
    void setInt(GLint location, GLint value);
    void setVec3(GLint location, const glm::vec3& value);
    void setMat3(GLint location, const glm::mat3& value);
    void setMat4(GLint location, const glm::mat4& value);

    std::unique_ptr<ShaderProgram> program;
    std::string path;
    fsys::File file;
    NameMap<GLint> uniformLocations;
    // Filled and read by the pipeline.
    NameMap<GLuint> blockIndices;
    // Every file the last compile read, the shader's own first, as the
    // preprocessor listed them ("// source N: path"): index N is the source string
    // number in the compiler's messages.
    std::vector<std::string> sourceFiles;
    // Why the last reload failed (the compiler's messages); empty after a good one.
    std::string reloadError;

private:
    // The last value given to each location of the current program (up to a mat4).
    struct UniformValue {
        bool known = false;
        std::array<float, 16> data{};
    };
    // True when the value is new: the caller then sets it.
    bool remember(GLint location, const void* value, size_t bytes);
    void forgetProgramState();

    std::vector<UniformValue> uniformValues;
    EngineUniforms engine;
    bool engineResolved = false;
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
    // The same, but a shader that does not compile leaves the map as it was and
    // throws std::runtime_error naming the file, with the compiler's words: for a
    // rebuild of a demo that is playing, which must not end the process.
    ShaderProgram* tryLoadFile(const std::string& filename);
    // The shader stored under `basename`; fatal when there is none.
    Shader* get(const std::string& basename);
    void reloadShaders(bool force_reload = false);
    // Every shader, by base name.
    const std::unordered_map<std::string, std::unique_ptr<Shader>>& all() const { return shaders; }

private:
    ShaderProgram* load(const std::string& filename, bool fatal);

    std::unordered_map<std::string, std::unique_ptr<Shader>> shaders;
};
