// Shaders on a real GL context: the preprocessor step, compile and link logs,
// hot reloading, the shader map and the "p_" parameter upload.
#include "fsys/source.h"
#include "host/app.h"
#include "render/shader_preprocessor.h"
#include "render/shader.h"
#include "scene_fixture.h"
#include "support/std_regex.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// process_shader returns the file's text, read through the engine's own path
// helper, and logs the path it was given.
const char* const kLoggingPreprocessor = R"tcl(
proc process_shader {path} {
    loginfo "process_shader: $path"
    set f [open [buildDataPath $path] r]
    set text [read $f]
    close $f
    return $text
}
set answer "ready"
)tcl";

// A full-screen triangle in one colour.
std::string solidShader(const char* colour)
{
    // The corners come from gl_VertexID alone, so no vertex buffer is needed: ids 0, 1, 2 give p =
    // (0,0), (2,0), (0,2), hence clip positions (-1,-1), (3,-1), (-1,3), which cover the whole
    // viewport. No statement reads p_unused, so the linker can drop it; a test below relies on its
    // location being -1.
    return std::string("#ifdef VERTEX\n"
                       "void main() {\n"
                       "    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));\n"
                       "    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);\n"
                       "}\n"
                       "#endif\n"
                       "#ifdef FRAGMENT\n"
                       "uniform float p_unused;\n"
                       "layout(location = 0) out vec4 colour;\n"
                       "void main() { colour = ") +
        colour + "; }\n#endif\n";
}

// The vertex stage is valid on purpose: the failure then belongs to the fragment stage, and tests
// can expect a "GLSL: FS:" log.
const char* const kBrokenFragment = "#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n"
                                    "#ifdef FRAGMENT\nvoid main() { this is not glsl; }\n#endif\n";

// Both stages compile, but the vertex stage has no main: only the link fails.
const char* const kUnlinkable =
    "#ifdef VERTEX\nvoid helper() {}\n#endif\n"
    "#ifdef FRAGMENT\nout vec4 colour;\nvoid main() { colour = vec4(1.0); }\n#endif\n";

// Because the script logs each path it processes, a "process_shader" line on stderr tells a test
// that a compile was attempted, and its absence that the shader was skipped.
class ShaderTest : public scene_fixture::AssetsGL {
protected:
    ShaderTest()
        : AssetsGL(32, kLoggingPreprocessor)
    {
    }

    static void SetUpTestSuite()
    {
        // This function hides the base class's static of the same name, and GoogleTest calls just
        // the one it finds here, so the Tcl set-up has to be chained by hand.
        AssetsGL::SetUpTestSuite();
        // Mesa skips compiling a stage it finds in its disk cache, and then has no
        // warnings to report: every compile here must be a real one.
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    }

    // Writes a shader file whose last-write time is clearly newer than before.
    void writeNewer(const std::string& name, const std::string& text)
    {
        const std::string relative = "shaders/" + name;
        const std::filesystem::path file = dir.path() / relative;
        // Read before the write below, which stamps the file with the current time. A file that
        // does not exist yet counts from now.
        const auto before = std::filesystem::exists(file) ? std::filesystem::last_write_time(file)
                                                          : std::filesystem::file_time_type::clock::now();
        dir.write(relative, text);
        // Two quick writes can get the same time stamp on a coarse clock, and a reload would then
        // skip the edit. The time is therefore set by hand: a file last written at second 100 gets
        // 102, and after another call 104, however fast the test runs.
        std::filesystem::last_write_time(file, before + std::chrono::seconds(2));
    }

    // RGBA of the middle pixel after drawing the full-screen triangle with `program`.
    std::vector<uint8_t> drawWith(const ShaderProgram& program)
    {
        // Opaque black differs from both expected colours, so a draw that produces nothing cannot
        // pass as red or green. The draw also relies on the vertex array bound in SetUp, which a
        // core profile demands even without attributes.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        program.use();
        glDrawArrays(GL_TRIANGLES, 0, 3);
        return pixel(gl.width() / 2, gl.height() / 2);
    }
};

// Exact comparison works because the shaders output just 0.0 and 1.0, which convert to 0 and 255
// without rounding.
const std::vector<uint8_t> kRed{255, 0, 0, 255};
const std::vector<uint8_t> kGreen{0, 255, 0, 255};

TEST_F(ShaderTest, CompilesWhatTheScriptReturnsForTheAssetRelativePath)
{
    dir.write("shaders/red.glsl", solidShader("vec4(1.0, 0.0, 0.0, 1.0)"));
    ShaderMap map;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // The name is given relative to shaders/, while the entry is stored under the base name,
    // "red", and its path keeps the directory.
    ShaderProgram* program = map.loadFile("red.glsl");
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::string out = ::testing::internal::GetCapturedStdout();

    // Fatal, since the checks below go on to draw with this program.
    ASSERT_TRUE(program->isUsable());
    EXPECT_EQ(map.get("red")->program.get(), program);
    EXPECT_EQ(map.get("red")->path, "shaders/red.glsl");
    // Comparing the whole text also fixes the order: the load message comes first, then the
    // interpreter is created on demand, then the script is called. A compiler warning would break
    // the match too.
    EXPECT_EQ(err, "Loading shader: shaders/red.glsl\nInitialized brask\nprocess_shader: shaders/red.glsl\n");
    // "ready" is the value of the script's last command, the set after the procedure.
    EXPECT_EQ(out, "preprocessor.tcl result: ready\n");
    EXPECT_EQ(drawWith(*program), kRed);
    EXPECT_NO_GL_ERROR();
}

TEST_F(ShaderTest, PreprocessorScriptRunsOnceUntilItsOwnerDestroysIt)
{
    dir.write("shaders/a.glsl", solidShader("vec4(1.0)"));
    dir.write("shaders/b.glsl", solidShader("vec4(1.0)"));
    ShaderMap map;
    ::testing::internal::CaptureStdout();
    map.loadFile("a.glsl");
    map.loadFile("b.glsl");
    // Two loads but one result line: the second load used the interpreter made by the first.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "preprocessor.tcl result: ready\n");

    // After the demo has destroyed it, the next compile (a reload here) starts a new one.
    destroySharedPreprocessor();
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // Forced, because neither file has changed and a plain reload would skip both without needing
    // a preprocessor.
    map.reloadShaders(true);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "preprocessor.tcl result: ready\n");
    EXPECT_THAT(err, HasSubstr("Reload: shaders/a.glsl last modified: "));
    EXPECT_THAT(err, HasSubstr("Reload: shaders/b.glsl last modified: "));
    EXPECT_NE(sharedPreprocessor, nullptr);
}

TEST_F(ShaderTest, CompilerWarningsAreLoggedPerStageAndTheShaderLoads)
{
    // An unknown extension asked for with "warn" is a warning, not an error.
    dir.write("shaders/warn.glsl",
              "#ifdef VERTEX\n#extension GL_BRASK_vertex_only : warn\n#endif\n"
              "#ifdef FRAGMENT\n#extension GL_BRASK_fragment_only : warn\n#endif\n" +
                  solidShader("vec4(0.0, 1.0, 0.0, 1.0)"));
    ShaderMap map;
    ::testing::internal::CaptureStderr();
    // Each #extension line sits inside the #ifdef of one stage, so a name turning up in the other
    // stage's log would mean that the stages or their logs were mixed up.
    ShaderProgram* program = map.loadFile("warn.glsl");
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_TRUE(program->isUsable());
    // The class [^\n]* keeps the match within one line, so the extension name has to follow the
    // stage prefix directly in the same message.
    EXPECT_THAT(err, ContainsStdRegex("GLSL: VS: [^\n]*GL_BRASK_vertex_only"));
    EXPECT_THAT(err, ContainsStdRegex("GLSL: FS: [^\n]*GL_BRASK_fragment_only"));
    EXPECT_THAT(err, Not(ContainsStdRegex("GLSL: VS: [^\n]*GL_BRASK_fragment_only")));
    EXPECT_EQ(drawWith(*program), kGreen);
}

TEST_F(ShaderTest, ReloadWithoutChangesSkipsEveryShader)
{
    dir.write("shaders/a.glsl", solidShader("vec4(1.0)"));
    dir.write("shaders/b.glsl", solidShader("vec4(1.0)"));
    ShaderMap map;
    ShaderProgram* a = map.loadFile("a.glsl");
    ShaderProgram* b = map.loadFile("b.glsl");
    // A planted marker: a successful recompile empties this cache, so finding the entry afterwards
    // shows that the shader was left alone.
    map.get("a")->uniformLocations["cached"] = 3;

    ::testing::internal::CaptureStderr();
    map.reloadShaders();
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_THAT(err, HasSubstr("Reload: shaders/a.glsl not modified, skipping\n"));
    EXPECT_THAT(err, HasSubstr("Reload: shaders/b.glsl not modified, skipping\n"));
    EXPECT_THAT(err, Not(HasSubstr("process_shader"))); // nothing was compiled
    EXPECT_EQ(map.get("a")->program.get(), a);
    EXPECT_EQ(map.get("b")->program.get(), b);
    EXPECT_EQ(map.get("a")->uniformLocations.count("cached"), 1u);
}

TEST_F(ShaderTest, ForcedReloadRecompilesAndReportsTheFileTime)
{
    dir.write("shaders/a.glsl", solidShader("vec4(1.0)"));
    ShaderMap map;
    // The id is copied out because the program object itself is destroyed by the reload.
    const GLuint oldId = map.loadFile("a.glsl")->id();
    Shader* shader = map.get("a");
    // Made-up entries for both caches. Locations and block indices belong to one linked program,
    // so stale ones must not survive its replacement.
    shader->uniformLocations["cached"] = 3;
    shader->blockIndices["Block"] = 1;

    ::testing::internal::CaptureStderr();
    map.reloadShaders(true);
    const std::string err = ::testing::internal::GetCapturedStderr();

    const std::string expected =
        "Reload: shaders/a.glsl last modified: " + std::to_string(shader->file.getLastModified());
    EXPECT_THAT(err, HasSubstr(expected + "\n"));
    EXPECT_THAT(err, HasSubstr("process_shader: shaders/a.glsl"));
    EXPECT_TRUE(shader->uniformLocations.empty());
    EXPECT_TRUE(shader->blockIndices.empty());
    // GL may hand out a freed name again, so a different id also depends on the old program still
    // existing while the new one is built.
    EXPECT_NE(shader->program->id(), oldId);
    // A program that is current when deleted still counts as a program object until another one
    // replaces it. This test does not draw before the check, which would make the old program
    // current.
    EXPECT_FALSE(glIsProgram(oldId)); // the replaced program's GL object is gone
}

TEST_F(ShaderTest, EditedFileIsRecompiledOnReload)
{
    dir.write("shaders/a.glsl", solidShader("vec4(1.0, 0.0, 0.0, 1.0)"));
    ShaderMap map;
    map.loadFile("a.glsl");
    // The entry stays in place across a reload and just its program is swapped, so this pointer
    // remains usable while a saved ShaderProgram pointer would dangle.
    Shader* shader = map.get("a");
    EXPECT_EQ(drawWith(*shader->program), kRed);

    // A newer time stamp is what makes the unforced reload below pick up the edit.
    writeNewer("a.glsl", solidShader("vec4(0.0, 1.0, 0.0, 1.0)"));
    ::testing::internal::CaptureStderr();
    map.reloadShaders();
    EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                HasSubstr("Reload: shaders/a.glsl last modified: "));
    EXPECT_EQ(drawWith(*shader->program), kGreen);
}

TEST_F(ShaderTest, FailedReloadKeepsTheOldProgramUntilTheFileIsSavedAgain)
{
    dir.write("shaders/a.glsl", solidShader("vec4(1.0, 0.0, 0.0, 1.0)"));
    ShaderMap map;
    ShaderProgram* original = map.loadFile("a.glsl");
    Shader* shader = map.get("a");
    const GLuint originalId = original->id();
    // Asking for the location fills the cache with a real entry, which the failed reload has to
    // preserve.
    EXPECT_EQ(shader->getUniformLocation("p_unused"), -1); // optimised away, still cached
    shader->blockIndices["Block"] = 1;

    writeNewer("a.glsl", kBrokenFragment);
    ::testing::internal::CaptureStderr();
    map.reloadShaders();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(err, HasSubstr("GLSL: FS: "));
    EXPECT_THAT(err, HasSubstr("Reload: shaders/a.glsl compilation failed\n"));
    // Pointer and GL id are both compared: the same object must still hold the same program, not
    // one rebuilt in place.
    EXPECT_EQ(shader->program.get(), original);
    EXPECT_EQ(shader->program->id(), originalId);
    // The caches stay because they still describe the program in use; clearing them is tied to a
    // successful swap.
    EXPECT_EQ(shader->uniformLocations.count("p_unused"), 1u);
    EXPECT_EQ(shader->blockIndices.count("Block"), 1u);
    EXPECT_EQ(drawWith(*shader->program), kRed);

    // The failed attempt took the file's new time: no retry until it is saved again.
    ::testing::internal::CaptureStderr();
    map.reloadShaders();
    // Full equality rules out a second compile error, which would otherwise be repeated at each
    // reload.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Reload: shaders/a.glsl not modified, skipping\n");

    // Counts on from the broken file's time, so this save is newer than the one the failed attempt
    // recorded.
    writeNewer("a.glsl", solidShader("vec4(0.0, 1.0, 0.0, 1.0)"));
    ::testing::internal::CaptureStderr();
    map.reloadShaders();
    err = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(err, HasSubstr("Reload: shaders/a.glsl last modified: "));
    EXPECT_EQ(drawWith(*shader->program), kGreen);
    // The successful reload drops the planted index that the failed one had kept.
    EXPECT_TRUE(shader->blockIndices.empty());
}

// The map key is the file name without its extension, so "water.glsl" and "water.frag" both become
// "water" and the later load wins. The extension does not select a stage: each file holds both.
TEST_F(ShaderTest, TwoFilesWithOneBaseNameShareAnEntry)
{
    dir.write("shaders/water.glsl", solidShader("vec4(1.0, 0.0, 0.0, 1.0)"));
    dir.write("shaders/water.frag", solidShader("vec4(0.0, 1.0, 0.0, 1.0)"));
    ShaderMap map;
    // Just the number is kept, as the second load destroys the first program. It is checked before
    // anything is drawn, since a current program would outlive its deletion.
    const GLuint firstId = map.loadFile("water.glsl")->id();
    ShaderProgram* second = map.loadFile("water.frag");

    EXPECT_EQ(map.get("water")->path, "shaders/water.frag");
    EXPECT_EQ(map.get("water")->program.get(), second);
    EXPECT_FALSE(glIsProgram(firstId)); // the replaced shader was destroyed with its program
    EXPECT_EQ(drawWith(*second), kGreen);
}

TEST_F(ShaderTest, SetParametersUploadsOnlyPrefixedNamesOfThreeOrMoreCharacters)
{
    // The fragment stage reads every uniform declared here, so the linker keeps them all and each
    // has a location to query. The program is not drawn with, so a degenerate position is enough.
    dir.write("shaders/params.glsl",
              "#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n"
              "#ifdef FRAGMENT\n"
              "uniform float p_time; uniform float p_beat; uniform float p_; uniform float q_x; uniform "
              "float time;\n"
              "out vec4 colour;\n"
              "void main() { colour = vec4(p_time + p_beat, p_, q_x, time); }\n"
              "#endif\n");
    ShaderMap map;
    map.loadFile("params.glsl");
    Shader* shader = map.get("params");
    const GLuint id = shader->program->id();
    // glUniform calls write to the current program, so it has to be bound before the parameters
    // are uploaded.
    glUseProgram(id);

    // Each value is distinct, so an upload to the wrong uniform shows. "p_" is the boundary case:
    // it has the prefix but nothing after it. "p_absent" is not declared in the shader.
    const ParameterMap params{{"p_time", 1.5f}, {"p_beat", 2.5f}, {"p_", 7.0f},
                              {"q_x", 8.0f},    {"time", 9.0f},   {"p_absent", 4.0f}};
    shader->setParameters(params);
    // The absent parameter must not raise an error either; GL ignores uniform uploads to location
    // -1.
    EXPECT_NO_GL_ERROR();

    // A uniform that is not uploaded keeps the 0 it gets at link time, so 0 here means that the
    // name was passed over.
    const struct {
        const char* name;
        float expected;
    } cases[] = {{"p_time", 1.5f}, {"p_beat", 2.5f}, {"p_", 0.0f}, {"q_x", 0.0f}, {"time", 0.0f}};
    for (const auto& c : cases) {
        const GLint location = glGetUniformLocation(id, c.name);
        ASSERT_NE(location, -1) << c.name;
        // Starts at a value no case expects, so a query that writes nothing cannot look like an
        // untouched uniform.
        float value = -1.0f;
        glGetUniformfv(id, location, &value);
        EXPECT_EQ(value, c.expected) << c.name;
    }
    // Only the prefixed names were looked up, absent ones cached as -1.
    EXPECT_EQ(shader->uniformLocations.size(), 3u);
    EXPECT_EQ(shader->uniformLocations.at("p_absent"), -1);
}

TEST_F(ShaderTest, AbsentUniformIsCachedAsMinusOne)
{
    dir.write("shaders/a.glsl", solidShader("vec4(1.0)"));
    ShaderMap map;
    map.loadFile("a.glsl");
    Shader* shader = map.get("a");
    EXPECT_EQ(shader->getUniformLocation("nowhere"), -1);
    ASSERT_EQ(shader->uniformLocations.count("nowhere"), 1u);
    // A cached answer is given without asking the GL again.
    shader->uniformLocations["nowhere"] = 42;
    // GL would answer -1 for this name, so 42 can have come from the map alone.
    EXPECT_EQ(shader->getUniformLocation("nowhere"), 42);
}

TEST_F(ShaderTest, PathReachesProcessShaderAsOneWordWhateverItHolds)
{
    // Each name holds characters that Tcl treats specially: unbalanced braces, a space, a variable
    // and command substitution, a backslash. Pasted unquoted into a command, "with space.glsl"
    // would become two arguments and [cmd] would be run.
    const char* const names[] = {"open{brace.glsl", "close}brace.glsl", "with space.glsl",
                                 "dollar$[cmd].glsl", "back\\slash.glsl"};
    ShaderMap map;
    for (const char* name : names) {
        dir.write(std::string("shaders/") + name, solidShader("vec4(1.0)"));
        ::testing::internal::CaptureStderr();
        ShaderProgram* program = map.loadFile(name);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(program->isUsable()) << name;
        // The logged path must match character for character, which shows that nothing was split,
        // substituted or unescaped on the way.
        EXPECT_THAT(err, HasSubstr(std::string("process_shader: shaders/") + name + "\n")) << name;
    }
}

TEST_F(ShaderTest, ScriptErrorDuringReloadIsReportedAndNotCompiled)
{
    // Replaces the fixture's script and must happen before the first load, which creates the
    // interpreter and reads it. The error depends on a marker file beside the shader, so one
    // script can succeed at first and fail later without being reloaded.
    dir.write("scripts/preprocessor.tcl", R"tcl(
proc process_shader {path} {
    if {[file exists [buildDataPath $path.fail]]} { error "cannot include lights.glsl" }
    set f [open [buildDataPath $path] r]
    set text [read $f]
    close $f
    return $text
}
)tcl");
    dir.write("shaders/a.glsl", solidShader("vec4(1.0, 0.0, 0.0, 1.0)"));
    ShaderMap map;
    ShaderProgram* original = map.loadFile("a.glsl");

    // Tcl ends the variable name at the dot, so $path.fail in the script becomes
    // "shaders/a.glsl.fail", this file.
    dir.write("shaders/a.glsl.fail", "");
    ::testing::internal::CaptureStderr();
    // Forced, because the marker is new but a.glsl itself is unchanged.
    map.reloadShaders(true);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(
        err,
        HasSubstr("Preprocessing shaders/a.glsl failed: cannot include lights.glsl\n    while executing"));
    EXPECT_THAT(err, HasSubstr("(procedure \"process_shader\" line 2)"));
    EXPECT_THAT(err, HasSubstr("Reload: shaders/a.glsl compilation failed\n"));
    EXPECT_THAT(err, Not(HasSubstr("GLSL:"))); // the message never reached the compiler
    EXPECT_EQ(map.get("a")->program.get(), original);
}

TEST_F(ShaderTest, LinkFailureOnReloadKeepsTheOldProgram)
{
    dir.write("shaders/a.glsl", solidShader("vec4(1.0, 0.0, 0.0, 1.0)"));
    ShaderMap map;
    ShaderProgram* original = map.loadFile("a.glsl");

    writeNewer("a.glsl", kUnlinkable);
    ::testing::internal::CaptureStderr();
    map.reloadShaders();
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Both stages compile, so the message has to come from the link step; a reload treats that
    // like a compile error and keeps the working program.
    EXPECT_THAT(err, HasSubstr("GLSL: Link: "));
    EXPECT_THAT(err, HasSubstr("Reload: shaders/a.glsl compilation failed\n"));
    EXPECT_EQ(map.get("a")->program.get(), original);
    EXPECT_EQ(drawWith(*original), kRed);
}

TEST_F(ShaderTest, ProgramBuildReportsEachFailure)
{
    // The flags are the expected result of each step. The third row is the one where both stages
    // compile, which separates a link failure from a compile failure.
    const struct {
        const char* source;
        bool vertex;
        bool fragment;
        bool linked;
    } cases[] = {
        {"#ifdef VERTEX\nbroken\n#endif\n", false, true, false},
        {kBrokenFragment, true, false, false},
        {kUnlinkable, true, true, false},
        {"", false, true, false}, // only the two prefix lines: no main anywhere
    };
    ::testing::internal::CaptureStderr();
    for (const auto& c : cases) {
        // Built straight from text, a program reports failure through its flags. Going through
        // ShaderMap instead would end the process at a first load.
        ShaderProgram program(c.source);
        EXPECT_EQ(program.vertexCompiled, c.vertex) << c.source;
        EXPECT_EQ(program.fragmentCompiled, c.fragment) << c.source;
        EXPECT_EQ(program.linked, c.linked) << c.source;
        EXPECT_FALSE(program.isUsable());
        EXPECT_EQ(program.id(), 0u); // a failed build keeps no GL program
    }
    ::testing::internal::GetCapturedStderr();
}

TEST_F(ShaderTest, BrokenPreprocessorScriptIsReportedWithItsLine)
{
    // The first line is valid and the second is not, so the reported line number has to come from
    // the interpreter's error position.
    dir.write("scripts/preprocessor.tcl", "set x 1\nset y [expr {$x +}]\n");
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // A separate instance that reads the script just written, independent of the shared one. The
    // error leaves it constructed, so it can still be called below.
    ShaderPreprocessor preprocessor(Brask_Init);
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_THAT(out, AllOf(::testing::StartsWith("preprocessor.tcl result: "), HasSubstr("missing operand")));
    EXPECT_THAT(err, HasSubstr("scripts/preprocessor.tcl line 2: missing operand"));
    // Without process_shader every shader fails to preprocess.
    ::testing::internal::CaptureStderr();
    // The script stopped without defining the procedure, so the call itself fails and it does not
    // matter that shaders/a.glsl was not written.
    EXPECT_FALSE(preprocessor.process("shaders/a.glsl").has_value());
    EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                HasSubstr("invalid command name \"process_shader\""));
}

TEST_F(ShaderTest, EmptyScriptResultIsAnEmptyText)
{
    dir.write("scripts/preprocessor.tcl", "proc process_shader {path} { return {} }\n");
    ::testing::internal::CaptureStdout();
    ShaderPreprocessor preprocessor(Brask_Init);
    // Defining a procedure yields an empty string in Tcl, so nothing follows the label.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "preprocessor.tcl result: \n");
    const std::optional<std::string> text = preprocessor.process("shaders/a.glsl");
    // An empty optional means that the script failed, while an empty string is a valid result.
    // Fatal, because the next line dereferences it.
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, "");
}

using ShaderDeathTest = ShaderTest;

TEST_F(ShaderDeathTest, FirstLoadFailuresEndTheProcess)
{
    dir.write("shaders/broken.glsl", kBrokenFragment);
    dir.write("shaders/unlinkable.glsl", kUnlinkable);
    ShaderMap map;
    // EXPECT_EXIT runs its statement in a child process, so the exit does not end the test run and
    // this map stays empty for the next case. The pattern uses (.|\n)* because a dot does not
    // match a newline and the compiler log may span several lines.
    EXPECT_EXIT(map.loadFile("broken.glsl"), ::testing::ExitedWithCode(1),
                ContainsStdRegex("GLSL: FS: (.|\n)*ERROR: Couldn't compile shader 'shaders/broken.glsl'"));
    EXPECT_EXIT(map.loadFile("unlinkable.glsl"), ::testing::ExitedWithCode(1),
                ContainsStdRegex("GLSL: Link: (.|\n)*ERROR: Couldn't compile shader 'shaders/unlinkable.glsl'"));
    // A missing file ends the process with a message of its own, before there is any text to
    // compile.
    EXPECT_EXIT(map.loadFile("missing.glsl"), ::testing::ExitedWithCode(1), "ERROR: Couldn't open file ");
}

TEST_F(ShaderDeathTest, ScriptErrorAtFirstLoadEndsTheProcess)
{
    dir.write("scripts/preprocessor.tcl", "proc process_shader {path} { error \"no such include\" }\n");
    dir.write("shaders/a.glsl", solidShader("vec4(1.0)"));
    ShaderMap map;
    // The same script error is survivable in a reload, where the old program remains; at a first
    // load there is nothing to fall back on.
    EXPECT_EXIT(map.loadFile("a.glsl"), ::testing::ExitedWithCode(1),
                ContainsStdRegex("Preprocessing shaders/a.glsl failed: no such include(.|\n)*ERROR: Couldn't "
                                 "compile shader 'shaders/a.glsl'"));
}

TEST_F(ShaderDeathTest, UnknownBaseNameEndsTheProcess)
{
    ShaderMap map;
    // An unknown name ends the process instead of yielding a null pointer, so callers can use the
    // result of get without checking it.
    EXPECT_EXIT(map.get("gbuffer"), ::testing::ExitedWithCode(1),
                "ERROR: Requesting non-existent shader 'gbuffer' from ShaderMap");
}

} // namespace
