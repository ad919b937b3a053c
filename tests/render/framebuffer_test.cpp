// Framebuffers on a real GL context: attachments and draw buffers of the
// configurations the demo uses, rendering into them, and their failures.
#include "render/framebuffer.h"
#include "render/shader.h"
#include "support/gl_context.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds framebuffers from lists of texture formats on a real GL context and reads the result back
// from the GL, not just from the object. A parameterised test compares attachments, draw buffers,
// texture settings and stderr output with a table of configurations; the others draw and read
// pixels back, check deletion, rebind for later passes, and expect the process to exit on bad
// input. The two query helpers read whatever is bound at that moment, so each check depends on the
// binds before it. Their results start at -1, so a query that the GL rejects does not pass for a
// real answer.
GLint attachmentParameter(GLenum attachment, GLenum parameter)
{
    GLint value = -1;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, parameter, &value);
    return value;
}

GLint textureParameter(GLenum parameter)
{
    GLint value = -1;
    glGetTexParameteriv(GL_TEXTURE_2D, parameter, &value);
    return value;
}

// Width and height differ in these shared entries, so a swap of the two would show up in the size
// checks.
const FBOFormat kRGBA8{GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 16, 8};
const FBOFormat kRGB16F{GL_RGB16F, GL_RGB, GL_FLOAT, 16, 8};
const FBOFormat kDepth24{GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_FLOAT, 16, 8};

// One row of the table: the entries to build from and what the GL and stderr must show afterwards.
// Colour entries come first and a depth entry last, so entries.size() is colourCount plus one if
// depth is set.
struct Configuration {
    const char* name;
    std::vector<FBOFormat> entries;
    int colourCount;
    bool depth;
    // The exact stderr text expected from construction; an empty string means that nothing may be
    // printed.
    const char* log;
};

class FramebufferTest : public ::testing::TestWithParam<Configuration> {
protected:
    // The fixture's context is made before the test body and outlives the FBO declared in it, so
    // the FBO is destroyed while the context still exists.
    GLContext gl{32, 32};
};

TEST_P(FramebufferTest, AttachesEveryEntryAndSelectsTheDrawBuffers)
{
    const Configuration& config = GetParam();
    const int count = static_cast<int>(config.entries.size());
    ::testing::internal::CaptureStderr();
    // The framebuffer is 64 x 32 while most entries are 16 x 8, so the checks below can tell its
    // own size from that of its textures.
    FBO fbo(64, 32, config.entries.data(), count);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), config.log);
    EXPECT_NO_GL_ERROR();

    EXPECT_EQ(fbo.count, count);
    EXPECT_EQ(fbo.width, 64);
    EXPECT_EQ(fbo.height, 32);
    GLint bound = 0;
    // Construction leaves the new framebuffer and its last texture bound. The attachment queries
    // below rely on the former, as they name no framebuffer themselves.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), fbo.framebufferId());
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), fbo.getTexture(count - 1));

    // Colour entry i belongs on attachment i and draw buffer i: for GBuffer, entries 0 to 3 fill
    // attachments 0 to 3, and entry 4 is the depth texture.
    for (int i = 0; i < config.colourCount; ++i) {
        const GLenum attachment = GL_COLOR_ATTACHMENT0 + i;
        EXPECT_EQ(attachmentParameter(attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME),
                  static_cast<GLint>(fbo.getTexture(i)));
        GLint drawBuffer = 0;
        glGetIntegerv(GL_DRAW_BUFFER0 + i, &drawBuffer);
        EXPECT_EQ(drawBuffer, static_cast<GLint>(attachment)) << i;
    }
    // The first slot past the colours must be empty. For ShadowMap, with no colours, that is
    // attachment 0 itself.
    EXPECT_EQ(
        attachmentParameter(GL_COLOR_ATTACHMENT0 + config.colourCount, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE),
        GL_NONE);
    GLint drawBuffer = 0;
    // A new framebuffer object starts with draw buffer 0 set to colour attachment 0, so for
    // ShadowMap this passes only if construction turned it off.
    glGetIntegerv(GL_DRAW_BUFFER0 + config.colourCount, &drawBuffer);
    EXPECT_EQ(drawBuffer, GL_NONE);
    if (config.depth) {
        EXPECT_EQ(attachmentParameter(GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME),
                  static_cast<GLint>(fbo.getTexture(count - 1)));
    } else {
        EXPECT_EQ(attachmentParameter(GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE), GL_NONE);
    }

    // Each texture has its entry's size and format, linear filtering, clamped edges.
    for (int i = 0; i < count; ++i) {
        // The parameter queries read the texture bound here. This replaces the binding
        // construction left, so the loop has to follow the check of that binding.
        glBindTexture(GL_TEXTURE_2D, fbo.getTexture(i));
        GLint width = 0, height = 0, format = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        EXPECT_EQ(width, config.entries[i].width);
        EXPECT_EQ(height, config.entries[i].height);
        EXPECT_EQ(format, static_cast<GLint>(config.entries[i].internalFormat));
        EXPECT_EQ(textureParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
        EXPECT_EQ(textureParameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
        EXPECT_EQ(textureParameter(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
        EXPECT_EQ(textureParameter(GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    }
}

// The last argument turns each row's name into the test's suffix, so names must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Configurations, FramebufferTest,
    ::testing::Values(
        Configuration{
            "ShadowMap", {{GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_FLOAT, 1024, 1024}}, 0, true, ""},
        Configuration{
            "GBuffer", {kRGBA8, kRGB16F, kRGB16F, kRGBA8, kDepth24}, 4, true, "FBO: Set 4 draw buffers\n"},
        Configuration{"TwoColours", {kRGBA8, kRGB16F}, 2, false, ""},
        Configuration{"OneColour", {kRGBA8}, 1, false, ""},
        Configuration{"ColourAndDepth32F",
                      {kRGBA8, {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, 16, 8}},
                      1,
                      true,
                      "FBO: Set 1 draw buffers\n"}),
    [](const ::testing::TestParamInfo<Configuration>& info) { return std::string(info.param.name); });

// Two outputs of one draw land in the two colour attachments; depth testing works.
TEST(Framebuffer, DrawsIntoEveryColourAttachment)
{
    GLContext gl(32, 32);
    const FBOFormat formats[] = {kRGBA8, kRGBA8, kDepth24};
    FBO fbo(16, 8, formats, 3);
    // Vertices 0, 1 and 2 give p = (0,0), (2,0) and (0,2), hence corners (-1,-1), (3,-1) and
    // (-1,3): one triangle that covers the whole viewport without any vertex buffer.
    ShaderProgram program(
        "#ifdef VERTEX\n"
        "void main() {\n"
        "    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));\n"
        "    gl_Position = vec4(p * 2.0 - 1.0, 0.5, 1.0);\n"
        "}\n#endif\n"
        "#ifdef FRAGMENT\n"
        "layout(location = 0) out vec4 first;\n"
        "layout(location = 1) out vec4 second;\n"
        "void main() { first = vec4(1.0, 0.0, 0.0, 1.0); second = vec4(0.0, 0.0, 1.0, 1.0); }\n"
        "#endif\n");
    ASSERT_TRUE(program.isUsable());
    // A core profile refuses to draw without a vertex array bound, even when the shader reads no
    // attributes.
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);

    fbo.bind();
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 16);
    EXPECT_EQ(viewport[3], 8);
    // Depth is written only while the depth test is on. The clear sets it to the default 1.0, so
    // the triangle passes.
    glEnable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    program.use();
    glDrawArrays(GL_TRIANGLES, 0, 3);
    EXPECT_NO_GL_ERROR();

    const struct {
        GLenum buffer;
        uint8_t expected[4];
    } cases[] = {{GL_COLOR_ATTACHMENT0, {255, 0, 0, 255}}, {GL_COLOR_ATTACHMENT1, {0, 0, 255, 255}}};
    for (const auto& c : cases) {
        // Colour reads come from the selected read buffer, so each attachment is chosen before its
        // centre pixel is read.
        glReadBuffer(c.buffer);
        uint8_t pixel[4] = {};
        glReadPixels(8, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_THAT(pixel, ::testing::ElementsAreArray(c.expected));
    }
    float depth = 0;
    glReadPixels(8, 4, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    // The shader's z of 0.5 maps through the default depth range to 0.5 * 0.5 + 0.5 = 0.75,
    // distinct from the cleared 1.0.
    EXPECT_NEAR(depth, 0.75f, 0.01f);
    glDeleteVertexArrays(1, &vao);
}

TEST(Framebuffer, DestructorFreesTexturesAndFramebuffer)
{
    GLContext gl;
    const FBOFormat formats[] = {kRGBA8, kDepth24};
    GLuint framebuffer = 0;
    GLuint textures[2] = {};
    {
        FBO fbo(16, 8, formats, 2);
        // The names are copied out because they are needed after the FBO has gone.
        framebuffer = fbo.framebufferId();
        textures[0] = fbo.getTexture(0);
        textures[1] = fbo.getTexture(1);
        EXPECT_TRUE(glIsFramebuffer(framebuffer));
        EXPECT_TRUE(glIsTexture(textures[0]));
    }
    EXPECT_FALSE(glIsFramebuffer(framebuffer));
    EXPECT_FALSE(glIsTexture(textures[0]));
    EXPECT_FALSE(glIsTexture(textures[1]));
}

// What later passes do with a framebuffer: sample an entry on a unit of their
// choice, and draw into it with or without taking over the viewport.
TEST(Framebuffer, BindsItsTexturesAndItselfForLaterPasses)
{
    GLContext gl(32, 32);
    const FBOFormat formats[] = {kRGBA8, kRGB16F, kDepth24};
    FBO fbo(16, 8, formats, 3);
    // Unbinds what construction bound, so that the later check of bindFramebuffer() cannot pass on
    // a leftover.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    for (int index = 0; index < 3; ++index) {
        // Units 2, 3 and 4, none of them the initially active unit 0, so a missing switch of unit
        // would be noticed.
        const GLenum unit = GL_TEXTURE0 + 2 + index;
        fbo.bindTexture(index, unit);
        GLint active = 0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        EXPECT_EQ(static_cast<GLenum>(active), unit) << index;
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(static_cast<GLuint>(bound), fbo.getTexture(index)) << index;
    }
    // The handle form binds the same texture.
    FBOTexture{&fbo, 1}.bind(GL_TEXTURE0);
    // Texture 1 cannot be a leftover here: construction left texture 2 on unit 0, and the loop
    // left texture 2 on unit 4.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), fbo.getTexture(1));

    // A viewport unlike the framebuffer's 16 x 8 shows which call changes it: bindFramebuffer()
    // keeps the 32, bind() sets 16 x 8.
    glViewport(0, 0, 32, 32);
    fbo.bindFramebuffer();
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), fbo.framebufferId());
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 32); // left as it was
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    fbo.bind();
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), fbo.framebufferId());
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 16);
    EXPECT_EQ(viewport[3], 8);
    glActiveTexture(GL_TEXTURE0);
    EXPECT_NO_GL_ERROR();
}

TEST(FramebufferDeathTest, DepthEntryThatIsNotLastEndsTheProcess)
{
    GLContext gl;
    const FBOFormat formats[] = {kDepth24, kRGBA8};
    // EXPECT_EXIT runs the statement in a child process and matches its exit code and stderr, so
    // the test itself carries on afterwards.
    EXPECT_EXIT(FBO(16, 8, formats, 2), ::testing::ExitedWithCode(1),
                "ERROR: Depth component not last in format list");
}

TEST(FramebufferDeathTest, TextureIndexOutOfRangeEndsTheProcess)
{
    GLContext gl;
    const FBOFormat formats[] = {kRGBA8, kDepth24};
    FBO fbo(16, 8, formats, 2);
    // With two textures the valid indices are 0 and 1; 2 and -1 are the nearest values outside
    // each end. bindTexture() must refuse a bad index with the same message.
    EXPECT_EXIT(fbo.getTexture(2), ::testing::ExitedWithCode(1), "ERROR: Invalid texture index 2");
    EXPECT_EXIT(fbo.getTexture(-1), ::testing::ExitedWithCode(1), "ERROR: Invalid texture index -1");
    EXPECT_EXIT(fbo.bindTexture(2, GL_TEXTURE0), ::testing::ExitedWithCode(1),
                "ERROR: Invalid texture index 2");
}

TEST(FramebufferDeathTest, IncompleteFramebufferEndsTheProcess)
{
    GLContext gl;
    // A texture without pixels is no attachment a framebuffer can complete with.
    const FBOFormat empty[] = {{GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 0, 0}};
    EXPECT_EXIT(FBO(16, 8, empty, 1), ::testing::ExitedWithCode(1),
                "ERROR: Framebuffer not complete! Status: 0x8CD6");
    // No entries at all: the null list gets as far as the completeness check, and the GL reports a
    // different status from the one for an empty texture.
    EXPECT_EXIT(FBO(16, 8, nullptr, 0), ::testing::ExitedWithCode(1),
                "ERROR: Framebuffer not complete! Status: 0x8CD7");
}

} // namespace
