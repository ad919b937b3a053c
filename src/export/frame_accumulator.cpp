/*
 * Shrinks renders of the default framebuffer to the output size on the GPU, sums them and encodes
 * the sum as a picture. Data passes through three targets: add() blits the render into source and
 * draws source into the floating-point sum, then resolve() draws sum into output. For each picture
 * the caller runs add(true), add(false) for the remaining renders, then resolve(). A SavedState at
 * the top of the constructor and of both passes gives them a known GL state and restores the old
 * one on return.
 */
#include "export/frame_accumulator.h"

#include <algorithm>
#include <array>
#include <string>

#include "render/shader.h"

namespace {

// One triangle over the whole target; the fragments find their pixel in gl_FragCoord.
constexpr const char* kFullScreenVertex = R"GLSL(
#ifdef VERTEX
void main()
{
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
#endif
)GLSL";

// Decodes the render's pixels under the output pixel's tent, adds them up with
// their weights and writes the result times `weight` (1 / renders per picture).
constexpr const char* kReduceFragment = R"GLSL(
#ifdef FRAGMENT
uniform sampler2D picture;
uniform int factor;
uniform float weight;
out vec4 color;

// Weight of the source pixel `d` pixels after the output pixel's first one:
// 1 at the output pixel's centre, falling to 0 one output pixel away.
float tent(int d)
{
    float distance = float(d) + 0.5 - 0.5 * float(factor);
    return max(0.0, 1.0 - abs(distance) / float(factor));
}

void main()
{
    ivec2 base = ivec2(gl_FragCoord.xy) * factor;
    ivec2 last = textureSize(picture, 0) - 1;
    int first = -(factor / 2);
    vec3 total = vec3(0.0);
    float weights = 0.0;
    for (int y = first; y < first + 2 * factor; ++y) {
        float wy = tent(y);
        for (int x = first; x < first + 2 * factor; ++x) {
            float w = wy * tent(x);
            // The same for every pixel: at factor 1 three of the four taps weigh nothing.
            if (w == 0.0)
                continue;
            ivec2 p = clamp(base + ivec2(x, y), ivec2(0), last);
            total += w * pow(texelFetch(picture, p, 0).rgb, vec3(2.2));
            weights += w;
        }
    }
    color = vec4(total * (weight / weights), weight);
}
#endif
)GLSL";

// The sum, display-encoded again.
constexpr const char* kEncodeFragment = R"GLSL(
#ifdef FRAGMENT
uniform sampler2D sum;
out vec4 color;

void main()
{
    vec3 linear = clamp(texelFetch(sum, ivec2(gl_FragCoord.xy), 0).rgb, 0.0, 1.0);
    color = vec4(pow(linear, vec3(1.0 / 2.2)), 1.0);
}
#endif
)GLSL";

// The GL state the passes change, as it was before them; put back on destruction.
class SavedState {
public:
    // Besides saving, this sets up what the passes count on: texture unit 0 active, the listed
    // capabilities off and all colour channels writable. A pass turns on only what it needs, as
    // add() does with blending.
    SavedState()
    {
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
        // The active unit was read just above, since this switch overwrites it. Only unit 0's 2D
        // binding is saved, so the passes may bind textures nowhere else.
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture0);
        glGetIntegerv(GL_BLEND_SRC_RGB, &blendSourceRgb);
        glGetIntegerv(GL_BLEND_DST_RGB, &blendDestinationRgb);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendSourceAlpha);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &blendDestinationAlpha);
        glGetIntegerv(GL_BLEND_EQUATION_RGB, &blendEquationRgb);
        glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &blendEquationAlpha);
        glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
        for (size_t i = 0; i < kCapabilities.size(); ++i) {
            enabled[i] = glIsEnabled(kCapabilities[i]);
            glDisable(kCapabilities[i]);
        }
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    ~SavedState()
    {
        for (size_t i = 0; i < kCapabilities.size(); ++i) {
            if (enabled[i])
                glEnable(kCapabilities[i]);
            else
                glDisable(kCapabilities[i]);
        }
        glColorMask(colorMask[0], colorMask[1], colorMask[2], colorMask[3]);
        glBlendEquationSeparate(static_cast<GLenum>(blendEquationRgb), static_cast<GLenum>(blendEquationAlpha));
        glBlendFuncSeparate(static_cast<GLenum>(blendSourceRgb), static_cast<GLenum>(blendDestinationRgb),
                            static_cast<GLenum>(blendSourceAlpha), static_cast<GLenum>(blendDestinationAlpha));
        // Unit 0 must be active to get its texture back; the caller's own unit follows after that.
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture0));
        glActiveTexture(static_cast<GLenum>(activeTexture));
        glBindVertexArray(static_cast<GLuint>(vertexArray));
        glUseProgram(static_cast<GLuint>(program));
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
    }
    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;

private:
    // A scissor box would clip blits, clears and draws, culling could drop the triangle, and
    // blending left on would mix resolve()'s picture with the previous one. `enabled` keeps its
    // flags in this order.
    static constexpr std::array<GLenum, 6> kCapabilities = {GL_BLEND,        GL_DEPTH_TEST,   GL_CULL_FACE,
                                                            GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_FRAMEBUFFER_SRGB};
    GLint drawFramebuffer = 0;
    GLint readFramebuffer = 0;
    GLint viewport[4] = {0, 0, 0, 0};
    GLint program = 0;
    GLint vertexArray = 0;
    GLint activeTexture = GL_TEXTURE0;
    GLint texture0 = 0;
    GLint blendSourceRgb = GL_ONE;
    GLint blendDestinationRgb = GL_ZERO;
    GLint blendSourceAlpha = GL_ONE;
    GLint blendDestinationAlpha = GL_ZERO;
    GLint blendEquationRgb = GL_FUNC_ADD;
    GLint blendEquationAlpha = GL_FUNC_ADD;
    GLboolean colorMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    std::array<GLboolean, kCapabilities.size()> enabled{};
};

// A texture of `format` at `width` x `height` as the only colour attachment of
// a new framebuffer; false when the framebuffer is not complete.
bool makeTarget(GLTexture& texture, GLFramebuffer& framebuffer, GLenum format, GLenum type, int width,
                int height)
{
    texture = genTexture();
    glBindTexture(GL_TEXTURE_2D, texture.id());
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, GL_RGBA, type, nullptr);
    // The default minifying filter needs mipmaps, and with level 0 alone the texture would be
    // incomplete and unreadable in the shaders. Nearest is enough because they fetch single
    // texels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    framebuffer = genFramebuffer();
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer.id());
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.id(), 0);
    return glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// Joins the shared vertex stage and one fragment stage into a single source, each behind its own
// #ifdef. `problem` keeps the first failure only, and the program is returned even when it did not
// build, so callers check `problem` before using it.
std::unique_ptr<ShaderProgram> buildProgram(const char* fragment, const char* name, std::string& problem)
{
    const std::string source = std::string(kFullScreenVertex) + fragment;
    auto program = std::make_unique<ShaderProgram>(source.c_str());
    if (!program->isUsable() && problem.empty())
        problem = std::string("the export's ") + name + " shader does not build: " + program->failureLog;
    return program;
}

} // namespace

GLSizeLimits currentGLSizeLimits()
{
    GLSizeLimits limits;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limits.maxTextureSize);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &limits.maxRenderbufferSize);
    GLint viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    limits.maxViewportWidth = viewport[0];
    limits.maxViewportHeight = viewport[1];
    return limits;
}

// Textures and renderbuffers have one limit for both sides, so the longer side is compared; the
// viewport has one per axis. With a texture limit of 16384, 20000x1000 stops at the first test,
// while a side of exactly 16384 passes it.
std::string renderSizeProblem(int width, int height, const GLSizeLimits& limits)
{
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const int side = std::max(width, height);
    if (side > limits.maxTextureSize)
        return size + " is past this GL's GL_MAX_TEXTURE_SIZE (" + std::to_string(limits.maxTextureSize) + ")";
    if (side > limits.maxRenderbufferSize)
        return size + " is past this GL's GL_MAX_RENDERBUFFER_SIZE (" +
            std::to_string(limits.maxRenderbufferSize) + ")";
    if (width > limits.maxViewportWidth || height > limits.maxViewportHeight)
        return size + " is past this GL's GL_MAX_VIEWPORT_DIMS (" + std::to_string(limits.maxViewportWidth) +
            "x" + std::to_string(limits.maxViewportHeight) + ")";
    return "";
}

// Values of `factor` and `renders` below 1 count as 1, which keeps the divisions by them finite.
// In the body the bare name `factor` is the unclamped parameter, hence this->factor.
FrameAccumulator::FrameAccumulator(int outputWidth, int outputHeight, int factor, int renders)
    : width(outputWidth)
    , height(outputHeight)
    , factor(factor < 1 ? 1 : factor)
    , renders(renders < 1 ? 1 : renders)
{
    SavedState saved;
    reduce = buildProgram(kReduceFragment, "reduction", problem);
    encode = buildProgram(kEncodeFragment, "encoding", problem);
    // No targets exist after this return: add() and resolve() may run only while error() is empty.
    if (!problem.empty())
        return;
    reduce->use();
    glUniform1i(glGetUniformLocation(reduce->id(), "picture"), 0);
    // Sets the tent's reach. At 2 the shader visits offsets -1 to 2, whose distances from the
    // centre, -1.5, -0.5, 0.5 and 1.5, give the weights 0.25, 0.75, 0.75 and 0.25.
    glUniform1i(glGetUniformLocation(reduce->id(), "factor"), this->factor);
    reduceWeight = glGetUniformLocation(reduce->id(), "weight");
    encode->use();
    glUniform1i(glGetUniformLocation(encode->id(), "sum"), 0);
    // Has no attributes, as the corners come from gl_VertexID: 0, 1 and 2 give (-1,-1), (3,-1) and
    // (-1,3), a triangle around the whole clip square. A core profile still needs a vertex array
    // bound to draw.
    vertexArray = genVertexArray();

    const bool complete =
        makeTarget(sourceTexture, source, GL_RGBA8, GL_UNSIGNED_BYTE, width * this->factor,
                   height * this->factor) &&
        makeTarget(sumTexture, sum, GL_RGBA32F, GL_FLOAT, width, height) &&
        makeTarget(outputTexture, output, GL_RGBA8, GL_UNSIGNED_BYTE, width, height);
    if (!complete)
        problem = "the export's framebuffers for " + std::to_string(width) + "x" + std::to_string(height) +
            " pictures rendered at " + std::to_string(this->factor) + "x are not complete on this GL";
}

// Defined here because unique_ptr needs the complete ShaderProgram to delete it, and the header
// only declares that class.
FrameAccumulator::~FrameAccumulator() = default;

void FrameAccumulator::add(bool first)
{
    SavedState saved;
    const int renderWidth = width * factor;
    const int renderHeight = height * factor;
    // The default framebuffer cannot be sampled: copy it first.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, source.id());
    glBlitFramebuffer(0, 0, renderWidth, renderHeight, 0, 0, renderWidth, renderHeight, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);

    // Also takes source off the draw binding before its texture is sampled; reading a texture
    // while it is the draw target is undefined.
    glBindFramebuffer(GL_FRAMEBUFFER, sum.id());
    glViewport(0, 0, width, height);
    if (first) {
        const GLfloat zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        glClearBufferfv(GL_COLOR, 0, zero);
    }
    // Adds the new value to the stored one. With `renders` = 4 the weight is 0.25, so four renders
    // of linear 0.8 add 0.2 each and end at 0.8. The weights reach 1 only after `renders` calls.
    glEnable(GL_BLEND);
    glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, GL_ONE);
    reduce->use();
    glUniform1f(reduceWeight, 1.0f / static_cast<float>(renders));
    glBindTexture(GL_TEXTURE_2D, sourceTexture.id());
    glBindVertexArray(vertexArray.id());
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

// Blending is off here, so the new picture replaces the old one in output. The sum is only read
// and stays as it was until the next add().
void FrameAccumulator::resolve()
{
    SavedState saved;
    glBindFramebuffer(GL_FRAMEBUFFER, output.id());
    glViewport(0, 0, width, height);
    encode->use();
    glBindTexture(GL_TEXTURE_2D, sumTexture.id());
    glBindVertexArray(vertexArray.id());
    glDrawArrays(GL_TRIANGLES, 0, 3);
}
