// The engine's shader files through the real preprocessor and GLSL compiler:
// all of them build, and a missing include is reported by name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/test_paths.h"
#include "fsys/source.h"
#include "render/shader.h"
#include "render/shader_preprocessor.h"
#include "support/gl_context.h"
#include "support/temp_dir.h"

namespace {

// Reads the whole file at a path relative to the source root. A file that cannot be opened yields
// an empty string, not a failure.
std::string readSource(const std::string& relative)
{
    std::ifstream in(std::string(braskSourceDir()) + "/" + relative);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(ShaderFiles, EveryEngineShaderCompilesAndLinks)
{
    GLContext gl;
    fsys::setAssetSource(fsys::SOURCE_DIR, std::string(braskSourceDir()) + "/data/");
    ShaderMap shaders;
    // Each name is both the file's stem and the key for the lookup: "geometry.glsl" is fetched as
    // "geometry".
    for (const char* name :
         {"geometry", "shading", "background", "skybox", "bloom", "post", "overlay", "smoke"}) {
        shaders.loadFile(std::string(name) + ".glsl");
        Shader* shader = shaders.get(name);
        EXPECT_TRUE(shader->program->isUsable()) << name;
        // The blocks the pipeline binds are where the contract says.
        if (std::string(name) != "overlay" && std::string(name) != "post" && std::string(name) != "bloom" &&
            std::string(name) != "background") {
            // Reached for geometry, shading, skybox and smoke. The index is also invalid when the
            // block is declared but not active in the linked program.
            EXPECT_NE(glGetUniformBlockIndex(shader->program->id(), "TransformMatrices"), GL_INVALID_INDEX)
                << name;
        }
    }
    GLint size = 0;
    const GLuint program = shaders.get("shading")->program->id();
    const GLuint lights = glGetUniformBlockIndex(program, "LightArray");
    ASSERT_NE(lights, GL_INVALID_INDEX);
    glGetActiveUniformBlockiv(program, lights, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
    // The size in bytes as the linked program lays the block out, so adding a member or resizing
    // an array in it can fail here.
    EXPECT_EQ(size, 384);
    // A uniform the linker drops as unused has location -1 too, so each name must contribute to
    // the shader's result, not just be declared.
    for (const char* sampler :
         {"albedobuffer", "normalbuffer", "materialbuffer", "depthbuffer", "shadowbuffer", "colorLUT",
          "shadowTransform", "screen.size.x", "screen.size.y"})
        EXPECT_NE(shaders.get("shading")->getUniformLocation(sampler), -1) << sampler;
    destroySharedPreprocessor();
}

TEST(ShaderFiles, MissingIncludeIsACompileErrorNamingTheFile)
{
    GLContext gl;
    TempDir dir;
    dir.write("scripts/preprocessor.tcl", readSource("data/scripts/preprocessor.tcl"));
    dir.write("shaders/broken.glsl", "#include \"include/nope.glsl\"\nvoid main() {}\n");
    fsys::setAssetSource(fsys::SOURCE_DIR, dir.str());
    // The constructor runs in a child process, so its exit with code 1 does not end the test run.
    // The pattern is matched against the child's stderr, hence the escaped parentheses.
    EXPECT_EXIT(Shader("shaders/broken.glsl"), ::testing::ExitedWithCode(1),
                "include file \"include/nope.glsl\" not found \\(looked for shaders/include/nope.glsl, "
                "included from shaders/broken.glsl line 1\\)");
}
