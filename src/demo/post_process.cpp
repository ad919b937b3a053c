// Bloom, the final composite to the screen and the overlays of the frame.
#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>

#include "demo/frame_passes.h"
#include "render/gl_state.h"
#include "render/mesh.h"
#include "render/shader.h"
#include "render/texture.h"

namespace {

// The blur repeats to widen the glow beyond one kernel.
constexpr int kBloomIterations = 4;

// Binds entry 0 of `source` to `unit` and points `sampler` there.
void bindSource(GLState& state, Shader* shader, int unit, const FBO* source, const char* sampler)
{
    source->bindTexture(0, GL_TEXTURE0 + unit, state);
    shader->setSampler(sampler, unit);
}

void setBloomDirection(Shader* bloom, float vertical)
{
    bloom->setFloat(bloom->getUniformLocation("use_vertical_bloom"), vertical);
}

// With depth testing on (the smoke leaves it on), GL_LESS and depth writes, the
// first horizontal pass leaves depth 0.5, the quad's own, wherever it draws and
// the scene's nearer depth elsewhere: the later horizontal passes then draw
// nothing, and each later vertical pass repeats the first.
bool laterBloomPassesRepeat(const FBO& scratchTarget)
{
    const bool hasDepth = scratchTarget.drawBuffers.size() < static_cast<size_t>(scratchTarget.count);
    if (!hasDepth || !glIsEnabled(GL_DEPTH_TEST))
        return false;
    GLboolean depthWrites = GL_FALSE;
    GLint depthFunction = 0;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
    return depthWrites == GL_TRUE && depthFunction == GL_LESS;
}

} // namespace

void FramePasses::postProcess(ParameterMap& parameters, FBO* colorTarget, FBO* scratchTarget, FBO* bloomTarget,
                              bool withBloom)
{
    forgetStateOutsideFrame();
    Mesh* quad = meshes.get("quad");
    if (!withBloom) {
        bloomTarget->bindFramebuffer(glState);
        glClear(GL_COLOR_BUFFER_BIT);
        composite(parameters, colorTarget, bloomTarget, *quad);
        return;
    }
    const int iterations = laterBloomPassesRepeat(*scratchTarget) ? 1 : kBloomIterations;

    // Only the scratch target's attachment 0 is read back: the horizontal passes
    // draw (and the clear clears) that one alone, until the last restores them all.
    scratchTarget->bindFramebuffer(glState);
    glDrawBuffers(1, scratchTarget->drawBuffers.data());
    glClear(GL_COLOR_BUFFER_BIT);

    Shader* bloom = shaders.get("bloom");
    bloom->use(glState);
    bloom->setParameters(parameters);
    for (int i = 0; i < iterations; ++i) {
        FBO* source = i == 0 ? colorTarget : bloomTarget;
        scratchTarget->bindFramebuffer(glState);
        setBloomDirection(bloom, 0.0f);
        bindSource(glState, bloom, 0, source, "colorbuffer");
        quad->drawWith(GL_TRIANGLES, glState);
        if (i == iterations - 1)
            glDrawBuffers(static_cast<GLsizei>(scratchTarget->drawBuffers.size()),
                          scratchTarget->drawBuffers.data());

        bloomTarget->bindFramebuffer(glState);
        setBloomDirection(bloom, 1.0f);
        bindSource(glState, bloom, 0, scratchTarget, "colorbuffer");
        quad->drawWith(GL_TRIANGLES, glState);
    }

    composite(parameters, colorTarget, bloomTarget, *quad);
}

void FramePasses::composite(ParameterMap& parameters, FBO* colorTarget, FBO* bloomTarget, Mesh& quad)
{
    glState.bindFramebuffer(0);
    Shader* post = shaders.get("post");
    post->use(glState);
    post->setParameters(parameters);
    bindSource(glState, post, 0, colorTarget, "colorbuffer");
    bindSource(glState, post, 1, bloomTarget, "bloombuffer");
    quad.drawWith(GL_TRIANGLES, glState);

    glState.enable(GL_DEPTH_TEST);
}

void FramePasses::drawOverlays(ParameterMap& parameters, std::span<const char* const> pictures)
{
    Shader* overlay = shaders.get("overlay");
    const float alpha = parameters["p_overlay_alpha"];
    const GLint alphaLocation = overlay->getUniformLocation("p_overlay_alpha");
    if (alphaLocation != -1) {
        overlay->use(glState);
        overlay->setFloat(alphaLocation, alpha);
    }
    // Exact comparisons: in-between values of a fading track show nothing.
    const int count = static_cast<int>(pictures.size());
    for (int id = 1; id <= count; ++id)
        if (parameters["overlay_id"] == static_cast<float>(id))
            drawOverlay(*textures.get(pictures[id - 1]), glm::vec2(1.0f), "overlay", glm::vec2(0.0f));
}

void FramePasses::drawOverlay(Texture& texture, glm::vec2 scale, const std::string& shaderName,
                              glm::vec2 position)
{
    forgetStateOutsideFrame();
    Shader* shader = shaders.get(shaderName);
    shader->use(glState);
    texture.bindWith(GL_TEXTURE7, glState);
    shader->setSampler("tex", 7);
    glm::mat4 model = glm::translate(glm::mat4(1.0f), glm::vec3(position, 0.0f));
    model = glm::scale(model, glm::vec3(scale, 1.0f));
    shader->setMat4(shader->getUniformLocation("modelMatrix"), model);
    glState.enable(GL_BLEND);
    glState.blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glState.disable(GL_DEPTH_TEST);
    meshes.get("quad")->drawWith(GL_TRIANGLES, glState);
    glState.enable(GL_DEPTH_TEST);
    glState.disable(GL_BLEND);
}
