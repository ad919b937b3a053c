/*
 * Turns shader files into linked GL programs and keeps them current while the program runs.
 * ShaderMap::load makes a Shader, whose constructor sends the file through the preprocessor and
 * gives the resulting text to ShaderProgram, which compiles it once per stage and links. A reload
 * takes the same path but swaps the program in only when the new one is usable. Each Shader also
 * remembers uniform locations, block indices and the last value sent to each uniform, all of which
 * belong to one linked program and are dropped when it is replaced. The setters write to whichever
 * program the GL has current, so a shader has to be in use before its uniforms are set.
 */
#include "render/shader.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "core/busy.h"
#include "core/log.h"
#include "core/startup_times.h"
#include "render/gl_state.h"

namespace {

// A longer log is cut: the GL writes at most 8191 characters and a terminating zero.
constexpr GLsizei kInfoLogSize = 8192;

// The files the preprocessor lists at the top of its text ("// source N: path",
// N counting from 0); just `path` when it lists none.
std::vector<std::string> listedSources(const std::string& text, const std::string& path)
{
    std::vector<std::string> files;
    std::istringstream lines(text);
    const std::string marker = "// source ";
    // Stops at the first line that is not a listing, so the shader text below the header is never
    // searched.
    for (std::string line; std::getline(lines, line) && line.starts_with(marker);) {
        size_t index = 0;
        const char* first = line.data() + marker.size();
        const auto [end, ec] = std::from_chars(first, line.data() + line.size(), index);
        // The numbers must run 0, 1, 2 without a gap, which is checked against the count collected
        // so far; a listing that starts at 1 yields nothing and falls back to path.
        if (ec != std::errc() || index != files.size() || !std::string_view(end).starts_with(": "))
            break;
        const size_t colon = static_cast<size_t>(end - line.data());
        // Skips the colon and the space. In "// source 0: a.glsl" the number ends at offset 11, so
        // the path is taken from offset 13.
        files.push_back(line.substr(colon + 2));
    }
    if (files.empty())
        files.push_back(path);
    return files;
}

// The preprocessor the demo may have destroyed comes back on the next compile.
ShaderPreprocessor& preprocessor()
{
    if (!sharedPreprocessor)
        sharedPreprocessor = new ShaderPreprocessor(preprocessorInterpreterSetup);
    return *sharedPreprocessor;
}
} // namespace

bool compileStage(GLuint shader, const char* label)
{
    std::string messages;
    return compileStage(shader, label, messages);
}

// Replaces messages with this compile's log, warnings included, so text in it does not by itself
// mean failure; the return value tells that.
bool compileStage(GLuint shader, const char* label, std::string& messages)
{
    glCompileShader(shader);
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    char log[kInfoLogSize];
    GLsizei length = 0;
    glGetShaderInfoLog(shader, kInfoLogSize, &length, log);
    // Warnings of a successful compile are logged too.
    if (length > 0)
        globalLog->info("GLSL: %s: %s", label, log);
    // The length the GL reports leaves out the terminating zero, and it stays 0 when there is no
    // log.
    messages.assign(log, static_cast<size_t>(std::max<GLsizei>(length, 0)));
    return status == GL_TRUE;
}

// Both stages are built from the same source text; only the define placed between the version line
// and the source differs, and the source uses it to select its stage.
ShaderProgram::ShaderProgram(const char* source)
{
    const std::string common = std::string(kShaderVersionLine);
    const std::string vertexText = common + kVertexDefine + source;
    const std::string fragmentText = common + kFragmentDefine + source;
    build(vertexText.c_str(), fragmentText.c_str());
}

ShaderProgram::~ShaderProgram() = default;

void ShaderProgram::use() const
{
    glUseProgram(program.id());
}

// Any earlier program is dropped first, so after a failure there is none. The stage flags start
// out true and are cleared only by a failed compile: when the vertex stage fails, fragmentCompiled
// stays true although that stage was never tried. failureLog holds the messages of the last step
// that wrote it, so after a successful link it may still contain fragment warnings.
bool ShaderProgram::build(const char* vertexText, const char* fragmentText)
{
    program.reset();
    vertexCompiled = true;
    fragmentCompiled = true;
    linked = false;

    // The stage objects go when the build ends; a linked program keeps them
    // attached until it is deleted itself.
    GLShader vertex(glCreateShader(GL_VERTEX_SHADER));
    glShaderSource(vertex.id(), 1, &vertexText, nullptr);
    failureLog.clear();
    if (!compileStage(vertex.id(), "VS", failureLog)) {
        vertexCompiled = false;
        return false;
    }
    GLShader fragment(glCreateShader(GL_FRAGMENT_SHADER));
    glShaderSource(fragment.id(), 1, &fragmentText, nullptr);
    if (!compileStage(fragment.id(), "FS", failureLog)) {
        fragmentCompiled = false;
        return false;
    }

    program = GLProgram(glCreateProgram());
    const GLuint id = program.id();
    glAttachShader(id, vertex.id());
    glAttachShader(id, fragment.id());
    glLinkProgram(id);
    GLint status = GL_FALSE;
    glGetProgramiv(id, GL_LINK_STATUS, &status);
    char log[kInfoLogSize];
    GLsizei length = 0;
    glGetProgramInfoLog(id, kInfoLogSize, &length, log);
    if (length > 0)
        globalLog->info("GLSL: %s: %s", "Link", log);
    if (status != GL_TRUE) {
        failureLog.assign(log, static_cast<size_t>(std::max<GLsizei>(length, 0)));
        // An unlinked program cannot be used; keep none.
        program.reset();
        return false;
    }
    linked = true;
    return true;
}

// Always returns an object, never null: when preprocessing fails it is an empty program carrying
// only a failureLog, so callers test isUsable().
std::unique_ptr<ShaderProgram> compileShaderFile(Shader& shader, fsys::File& file)
{
    // The preprocessor's script may call any engine command: none may take the
    // GL context (its window) from under the compile.
    const busy::Scope context(busy::graphicsContext(), "the shader preprocessor (loading " + file.getFilePath() + ")");
    const std::optional<std::string> text = preprocessor().process(file.getFilePath());
    if (!text) {
        auto failed = std::make_unique<ShaderProgram>();
        failed->failureLog = "the shader preprocessor failed on " + file.getFilePath();
        return failed;
    }
    // Set before the compile, so the list names the files of the latest text even if that text
    // does not compile. A preprocessor failure leaves the previous list as it was.
    shader.sourceFiles = listedSources(*text, file.getFilePath());
    return std::make_unique<ShaderProgram>(text->c_str());
}

Shader::Shader(const std::string& path)
    : Shader(path, Unchecked{})
{
    if (!program->isUsable())
        globalLog->error("Couldn't compile shader '%s'", path.c_str());
}

// Leaves a failed build for the caller to find through program->isUsable(), where the other
// constructor reports it itself.
Shader::Shader(const std::string& path, Unchecked)
    : path(path)
    , file(path, fsys::FileKind::ShaderSource)
{
    program = compileShaderFile(*this, file);
}

Shader::~Shader() = default;

std::string Shader::getBasename() const
{
    return file.getBasename();
}

// Each early return leaves the running program and its caches untouched. An unmodified file also
// keeps the reloadError of an earlier failure, which only a successful reload clears.
void Shader::reload(bool force)
{
    const std::string filePath = file.getFilePath();
    // beenModified() takes the new time even when the compile below fails, so a
    // broken file is not recompiled again until it is saved again.
    if (!force && !file.beenModified()) {
        globalLog->info("Reload: %s not modified, skipping", filePath.c_str());
        return;
    }
    std::string readError;
    if (!file.tryReload(readError)) {
        reloadError = readError;
        globalLog->info("Reload: %s", readError.c_str());
        return;
    }
    // Built beside the old program, which stays usable until the swap below.
    std::unique_ptr<ShaderProgram> fresh = compileShaderFile(*this, file);
    if (!fresh->isUsable()) {
        reloadError = fresh->failureLog;
        globalLog->info("Reload: %s compilation failed", filePath.c_str());
        return;
    }
    reloadError.clear();
    program = std::move(fresh);
    // The new program may place its uniforms and blocks elsewhere.
    uniformLocations.clear();
    // Both caches must be emptied before engineUniforms() runs again, since it resolves through
    // them and would otherwise hand out the old program's numbers.
    blockIndices.clear();
    forgetProgramState();
    globalLog->info("Reload: %s last modified: %llu", filePath.c_str(),
                    static_cast<unsigned long long>(file.getLastModified()));
}

// Names the program lacks are cached as -1 too, so they cost one GL query per link. The -1 given
// while there is no program is not cached.
GLint Shader::getUniformLocation(std::string_view name)
{
    const auto found = uniformLocations.find(name);
    if (found != uniformLocations.end())
        return found->second;
    if (!program)
        return -1;
    // The GL needs a zero-terminated name, which a string_view does not promise; the copy is made
    // only on a miss and then becomes the key.
    std::string key(name);
    const GLint location = glGetUniformLocation(program->id(), key.c_str());
    uniformLocations.emplace(std::move(key), location);
    return location;
}

bool Shader::setSampler(std::string_view name, int unit)
{
    const GLint location = getUniformLocation(name);
    if (location == -1)
        return false;
    setInt(location, unit);
    return true;
}

void Shader::setParameters(const ParameterMap& params)
{
    if (!program)
        return;
    for (const auto& [name, value] : params) {
        // At least one character has to follow the prefix: "p_a" is sent, "p_" is not. A parameter
        // without a matching uniform gets location -1, which the setter ignores.
        if (name.size() < 3 || !name.starts_with("p_"))
            continue;
        setFloat(getUniformLocation(name), value);
    }
}

void Shader::use(GLState& state) const
{
    state.useProgram(program->id());
}

// A newly linked program starts with its own default uniform values and block bindings. Were the
// old values kept, remember() would take an equal value as already sent and the new program would
// never receive it.
void Shader::forgetProgramState()
{
    uniformValues.clear();
    engineResolved = false;
    blocksAttached = false;
}

// Resolves the names once per link. Without a program the result is not marked resolved, so a
// later call tries again.
const EngineUniforms& Shader::engineUniforms()
{
    if (engineResolved || !program)
        return engine;
    engineResolved = true;
    engine.screenX = getUniformLocation("screen.size.x");
    engine.screenY = getUniformLocation("screen.size.y");
    engine.modelMatrix = getUniformLocation("modelMatrix");
    engine.normalMatrix = getUniformLocation("normalMatrix");
    engine.cameraPosition = getUniformLocation("scenecam.pos");
    engine.cameraAspect = getUniformLocation("scenecam.aspect");
    engine.cameraNear = getUniformLocation("scenecam.near");
    engine.cameraFar = getUniformLocation("scenecam.far");
    engine.exponent = getUniformLocation("exponent");
    engine.specularMultiplier = getUniformLocation("specularMultiplier");
    engine.texture = getUniformLocation("tex");
    engine.emitMap = getUniformLocation("emitMap");
    const auto block = [this](std::string_view name) {
        const auto found = blockIndices.find(name);
        if (found != blockIndices.end())
            return found->second;
        std::string key(name);
        // A block the program lacks gives GL_INVALID_INDEX, which is cached like any other index.
        const GLuint index = glGetUniformBlockIndex(program->id(), key.c_str());
        blockIndices.emplace(std::move(key), index);
        return index;
    };
    engine.transformBlock = block("TransformMatrices");
    engine.lightBlock = block("LightArray");
    return engine;
}

// Answers whether the value must be sent, and records it as sent, so a true answer has to be
// followed by the GL call. Values are compared as bytes: 0.0 and -0.0 count as different and are
// sent again, which costs a call but loses nothing.
bool Shader::remember(GLint location, const void* value, size_t bytes)
{
    if (location < 0)
        return false;
    const size_t index = static_cast<size_t>(location);
    // Slots are indexed by location, so setting location 5 first makes six slots.
    if (index >= uniformValues.size())
        uniformValues.resize(index + 1);
    UniformValue& slot = uniformValues[index];
    if (slot.known && std::memcmp(slot.data.data(), value, bytes) == 0)
        return false;
    slot.known = true;
    // The slot has to hold the largest type the setters pass, a mat4 of 64 bytes.
    std::memcpy(slot.data.data(), value, bytes);
    return true;
}

void Shader::setFloat(GLint location, float value)
{
    if (remember(location, &value, sizeof value))
        glUniform1f(location, value);
}

void Shader::setInt(GLint location, GLint value)
{
    if (remember(location, &value, sizeof value))
        glUniform1i(location, value);
}

void Shader::setVec3(GLint location, const glm::vec3& value)
{
    if (remember(location, &value, sizeof value))
        glUniform3f(location, value.x, value.y, value.z);
}

// GLM stores matrices by column as the GL expects, hence no transpose here or in setMat4.
void Shader::setMat3(GLint location, const glm::mat3& value)
{
    if (remember(location, &value, sizeof value))
        glUniformMatrix3fv(location, 1, GL_FALSE, &value[0][0]);
}

void Shader::setMat4(GLint location, const glm::mat4& value)
{
    if (remember(location, &value, sizeof value))
        glUniformMatrix4fv(location, 1, GL_FALSE, &value[0][0]);
}

ShaderMap::ShaderMap() = default;
ShaderMap::~ShaderMap() = default;

ShaderProgram* ShaderMap::loadFile(const std::string& filename)
{
    return load(filename, true);
}

ShaderProgram* ShaderMap::tryLoadFile(const std::string& filename)
{
    return load(filename, false);
}

// A failed load throws before the map is touched, so a shader already stored under that basename
// remains. With fatal set, the checking constructor reports the failure to the log first.
ShaderProgram* ShaderMap::load(const std::string& filename, bool fatal)
{
    const StartupPhase phase("shaders");
    const std::string path = "shaders/" + filename;
    const busy::Scope loading(this, "the shader preprocessor (loading " + path + ")");
    globalLog->info("Loading shader: %s", path.c_str());
    auto shader = fatal ? std::make_unique<Shader>(path) : std::make_unique<Shader>(path, Shader::Unchecked{});
    if (!shader->program->isUsable()) {
        std::string message = "Couldn't compile shader '" + path + "'";
        if (!shader->program->failureLog.empty())
            message += ": " + shader->program->failureLog;
        throw std::runtime_error(message);
    }
    // Read before the move below empties shader. The Shader keeps ownership, so the returned
    // pointer is good only until a reload replaces the program or another load replaces the entry.
    ShaderProgram* program = shader->program.get();
    // Keyed by the file's basename, so a second load with the same basename destroys the earlier
    // Shader.
    shaders[shader->getBasename()] = std::move(shader);
    return program;
}

Shader* ShaderMap::get(const std::string& basename)
{
    const auto found = shaders.find(basename);
    if (found == shaders.end())
        globalLog->error("Requesting non-existent shader '%s' from ShaderMap", basename.c_str());
    return found->second.get();
}

void ShaderMap::reloadShaders(bool force_reload)
{
    // The loop stays inside the map while each reload may run the preprocessor's script, so the
    // map is marked busy for the whole pass. A shader that fails keeps its error to itself and the
    // others are still reloaded.
    const busy::Scope reloading(this, "the shader preprocessor (reloading shaders)");
    for (auto& [name, shader] : shaders)
        shader->reload(force_reload);
}
