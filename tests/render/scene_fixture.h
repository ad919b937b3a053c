// Shared set-up of the shader, pipeline, material and scene tests: a GL context,
// an asset directory with a shader preprocessor script, shaders built from text
// and one-colour textures, plus the shader texts the tests draw with.
#pragma once

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <tcl.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_paths.h"
#include "fsys/source.h"
#include "render/shader.h"
#include "render/shader_preprocessor.h"
#include "render/texture.h"
#include "support/gl_context.h"
#include "support/temp_dir.h"

namespace scene_fixture {

inline const char* const kEchoPreprocessor = R"tcl(
proc process_shader {path} {
    set f [open [buildDataPath $path] r]
    set text [read $f]
    close $f
    return $text
}
)tcl";

// The uniforms the engine feeds, the two blocks among them, as its shaders declare
// them: the text of the engine's shader include, so a layout change there reaches
// these tests too.
inline std::string engineUniforms()
{
    const std::string path = std::string(braskSourceDir()) + "/data/shaders/include/common.glsl";
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    return text.str();
}

// Samples "tex" and "emitMap": colour = tex * (sum of enabled light intensities) + emission.
inline std::string litShader()
{
    return engineUniforms() + R"glsl(
uniform float exponent;
uniform float specularMultiplier;
#ifdef VERTEX
layout(location = 0) in vec4 position;
layout(location = 3) in vec2 texcoord;
out vec2 uv;
void main() {
    uv = texcoord;
    gl_Position = transforms.viewProjection * modelMatrix * vec4(position.xyz, 1.0);
}
#endif
#ifdef FRAGMENT
in vec2 uv;
uniform sampler2D tex;
uniform sampler2D emitMap;
layout(location = 0) out vec4 colour;
void main() {
    vec3 light = vec3(0.0);
    for (int i = 0; i < MAX_LIGHTS; ++i)
        if (lightArray.lights[i].enabled == 1)
            light += lightArray.lights[i].intensity;
    // The specular values only keep their uniforms active; alpha stays 1.
    colour = vec4(texture(tex, uv).rgb * light + texture(emitMap, uv).rgb,
                  clamp(exponent + specularMultiplier, 1.0, 2.0));
}
#endif
)glsl";
}

// Samples "tex" only; reads no light, no emission sampler.
inline std::string flatShader()
{
    return engineUniforms() + R"glsl(
#ifdef VERTEX
layout(location = 0) in vec4 position;
layout(location = 3) in vec2 texcoord;
out vec2 uv;
void main() {
    uv = texcoord;
    gl_Position = transforms.viewProjection * modelMatrix * vec4(position.xyz, 1.0);
}
#endif
#ifdef FRAGMENT
in vec2 uv;
uniform sampler2D tex;
layout(location = 0) out vec4 colour;
void main() { colour = vec4(texture(tex, uv).rgb, 1.0); }
#endif
)glsl";
}

// Neither block, no sampler, no specular uniforms.
inline const char* const kBareShader = "#ifdef VERTEX\n"
                                       "layout(location = 0) in vec4 position;\n"
                                       "void main() { gl_Position = vec4(position.xyz, 1.0); }\n"
                                       "#endif\n"
                                       "#ifdef FRAGMENT\n"
                                       "layout(location = 0) out vec4 colour;\n"
                                       "void main() { colour = vec4(1.0); }\n"
                                       "#endif\n";

using Rgba = std::vector<uint8_t>;

// A square GL context with a vertex array bound, and a temporary asset directory
// whose shader preprocessor (scripts/preprocessor.tcl) is the given script. Every
// test starts with a preprocessor of its own asset directory.
class AssetsGL : public ::testing::Test {
protected:
    AssetsGL(int size, const char* preprocessor)
        : gl(size, size)
        , preprocessor(preprocessor)
    {
    }

    static void SetUpTestSuite() { Tcl_FindExecutable(nullptr); }

    void SetUp() override
    {
        dir.write("scripts/preprocessor.tcl", preprocessor);
        fsys::setAssetSource(fsys::SOURCE_DIR, dir.str());
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
    }

    void TearDown() override
    {
        glDeleteVertexArrays(1, &vao);
        destroySharedPreprocessor();
        fsys::setAssetSource(fsys::SOURCE_DIR, "");
    }

    // RGBA of pixel (x, y), counted from the bottom left.
    Rgba pixel(int x, int y) const
    {
        const std::vector<uint8_t> all = gl.readPixels();
        const size_t at = (static_cast<size_t>(y) * gl.width() + x) * 4;
        return {all.begin() + at, all.begin() + at + 4};
    }

    GLContext gl;
    TempDir dir;
    GLuint vao = 0;

private:
    const char* preprocessor;
};

class SceneGL : public AssetsGL {
protected:
    SceneGL()
        : AssetsGL(64, kEchoPreprocessor)
    {
    }

    // Loads shaders/<name>.glsl with `text` into the map.
    Shader* shader(const std::string& name, const std::string& text)
    {
        dir.write("shaders/" + name + ".glsl", text);
        shaders.loadFile(name + ".glsl");
        return shaders.get(name);
    }

    // Writes textures/<name>.tga as a 2 x 2 image of one colour (the engine's own
    // texture directory layout), for the texture store or for a Texture made here.
    void writeTexture(const std::string& name, uint8_t r, uint8_t g, uint8_t b)
    {
        const std::string relative = "textures/" + name + ".tga";
        const std::vector<uint8_t> pixels{r, g, b, r, g, b, r, g, b, r, g, b};
        dir.write(relative, "");
        ASSERT_TRUE(stbi_write_tga(dir.str(relative).c_str(), 2, 2, 3, pixels.data()));
    }

    Texture* texture(const std::string& name, uint8_t r, uint8_t g, uint8_t b)
    {
        writeTexture(name, r, g, b);
        textures.push_back(std::make_unique<Texture>(true, false, GL_RGBA8, "textures/" + name + ".tga"));
        return textures.back().get();
    }

    ShaderMap shaders;
    std::vector<std::unique_ptr<Texture>> textures;
};

// Counts glUseProgram calls by standing in for the loader's entry point.
class UseProgramCounter {
public:
    UseProgramCounter()
    {
        glUseProgram(0); // resolves the real entry point first
        if (epoxy_glUseProgram != &UseProgramCounter::count)
            realEntry() = epoxy_glUseProgram;
        epoxy_glUseProgram = &UseProgramCounter::count;
        calls() = 0;
    }
    ~UseProgramCounter() { epoxy_glUseProgram = realEntry(); }
    UseProgramCounter(const UseProgramCounter&) = delete;
    UseProgramCounter& operator=(const UseProgramCounter&) = delete;

    int value() const { return calls(); }

private:
    static int& calls()
    {
        static int n = 0;
        return n;
    }
    static PFNGLUSEPROGRAMPROC& realEntry()
    {
        static PFNGLUSEPROGRAMPROC entry = nullptr;
        return entry;
    }
    static void GLAPIENTRY count(GLuint program)
    {
        ++calls();
        realEntry()(program);
    }
};

} // namespace scene_fixture
