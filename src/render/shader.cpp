#include "render/shader.h"

#include "core/log.h"
#include "core/startup_times.h"

namespace {

constexpr GLsizei kInfoLogSize = 8192;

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
    glCompileShader(shader);
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    char log[kInfoLogSize];
    GLsizei length = 0;
    glGetShaderInfoLog(shader, kInfoLogSize, &length, log);
    // Warnings of a successful compile are logged too.
    if (length > 0)
        globalLog->info("GLSL: %s: %s", label, log);
    return status == GL_TRUE;
}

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
    if (!compileStage(vertex.id(), "VS")) {
        vertexCompiled = false;
        return false;
    }
    GLShader fragment(glCreateShader(GL_FRAGMENT_SHADER));
    glShaderSource(fragment.id(), 1, &fragmentText, nullptr);
    if (!compileStage(fragment.id(), "FS")) {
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
        // An unlinked program cannot be used; keep none.
        program.reset();
        return false;
    }
    linked = true;
    return true;
}

std::unique_ptr<ShaderProgram> compileShaderFile(Shader& /*shader*/, fsys::File& file)
{
    const std::optional<std::string> text = preprocessor().process(file.getFilePath());
    if (!text)
        return std::make_unique<ShaderProgram>();
    return std::make_unique<ShaderProgram>(text->c_str());
}

Shader::Shader(const std::string& path)
    : path(path)
    , file(path)
{
    program = compileShaderFile(*this, file);
    if (!program->isUsable())
        globalLog->error("Couldn't compile shader '%s'", path.c_str());
}

Shader::~Shader() = default;

std::string Shader::getBasename() const
{
    return file.getBasename();
}

void Shader::reload(bool force)
{
    const std::string filePath = file.getFilePath();
    // beenModified() takes the new time even when the compile below fails, so a
    // broken file is not recompiled again until it is saved again.
    if (!force && !file.beenModified()) {
        globalLog->info("Reload: %s not modified, skipping", filePath.c_str());
        return;
    }
    file.reload();
    std::unique_ptr<ShaderProgram> fresh = compileShaderFile(*this, file);
    if (!fresh->isUsable()) {
        globalLog->info("Reload: %s compilation failed", filePath.c_str());
        return;
    }
    program = std::move(fresh);
    // The new program may place its uniforms and blocks elsewhere.
    uniformLocations.clear();
    blockIndices.clear();
    globalLog->info("Reload: %s last modified: %llu", filePath.c_str(),
                    static_cast<unsigned long long>(file.getLastModified()));
}

GLint Shader::getUniformLocation(const std::string& name)
{
    const auto found = uniformLocations.find(name);
    if (found != uniformLocations.end())
        return found->second;
    if (!program)
        return -1;
    const GLint location = glGetUniformLocation(program->id(), name.c_str());
    uniformLocations.emplace(name, location);
    return location;
}

void Shader::setParameters(const ParameterMap& params)
{
    if (!program)
        return;
    for (const auto& [name, value] : params) {
        if (name.size() < 3 || !name.starts_with("p_"))
            continue;
        const GLint location = getUniformLocation(name);
        if (location != -1)
            glUniform1f(location, value);
    }
}

ShaderMap::ShaderMap() = default;
ShaderMap::~ShaderMap() = default;

ShaderProgram* ShaderMap::loadFile(const std::string& filename)
{
    const StartupPhase phase("shaders");
    const std::string path = "shaders/" + filename;
    globalLog->info("Loading shader: %s", path.c_str());
    auto shader = std::make_unique<Shader>(path);
    ShaderProgram* program = shader->program.get();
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
    for (auto& [name, shader] : shaders)
        shader->reload(force_reload);
}
