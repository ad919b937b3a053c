// Bloom, the final composite to the screen and the overlays of TestDemo.
#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "demo/test_demo.h"
#include "render/mesh.h"
#include "render/shader.h"
#include "render/texture.h"

namespace {

// The blur repeats to widen the glow beyond one kernel.
constexpr int kBloomIterations = 4;

// Binds entry 0 of `source` to `unit` and points `sampler` there.
void bindSource(Shader* shader, int unit, const FBO* source, const char* sampler)
{
    source->bindTexture(0, GL_TEXTURE0 + unit);
    shader->setSampler(sampler, unit);
}

void setBloomDirection(Shader* bloom, float vertical)
{
    const GLint location = bloom->getUniformLocation("use_vertical_bloom");
    if (location != -1)
        glUniform1f(location, vertical);
}

} // namespace

void TestDemo::postProcess(ParameterMap& parameters, FBO* colorTarget, FBO* scratchTarget, FBO* bloomTarget)
{
    Mesh* quad = meshes.get("quad");

    scratchTarget->bindFramebuffer();
    glClear(GL_COLOR_BUFFER_BIT);

    Shader* bloom = shaders.get("bloom");
    bloom->use();
    bloom->setParameters(parameters);
    for (int i = 0; i < kBloomIterations; ++i) {
        FBO* source = i == 0 ? colorTarget : bloomTarget;
        scratchTarget->bindFramebuffer();
        setBloomDirection(bloom, 0.0f);
        bindSource(bloom, 0, source, "colorbuffer");
        quad->draw(GL_TRIANGLES);

        bloomTarget->bindFramebuffer();
        setBloomDirection(bloom, 1.0f);
        bindSource(bloom, 0, scratchTarget, "colorbuffer");
        quad->draw(GL_TRIANGLES);
    }

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    Shader* post = shaders.get("post");
    post->use();
    post->setParameters(parameters);
    bindSource(post, 0, colorTarget, "colorbuffer");
    bindSource(post, 1, bloomTarget, "bloombuffer");
    quad->draw(GL_TRIANGLES);

    glEnable(GL_DEPTH_TEST);
}

void TestDemo::drawOverlays(ParameterMap& parameters)
{
    Shader* overlay = shaders.get("overlay");
    const float alpha = parameters["p_overlay_alpha"];
    const GLint alphaLocation = overlay->getUniformLocation("p_overlay_alpha");
    if (alphaLocation != -1) {
        overlay->use();
        glUniform1f(alphaLocation, alpha);
    }
    // Exact comparisons: in-between values of a fading track show nothing.
    static const char* const pictures[] = {"logo", "credits", "greets"};
    for (int id = 1; id <= 3; ++id)
        if (parameters["overlay_id"] == static_cast<float>(id))
            drawOverlay(*textures.get(pictures[id - 1]), glm::vec2(1.0f), "overlay", glm::vec2(0.0f));
}

void TestDemo::drawOverlay(Texture& texture, glm::vec2 scale, const std::string& shaderName,
                           glm::vec2 position)
{
    Shader* shader = shaders.get(shaderName);
    shader->use();
    texture.bind(GL_TEXTURE7);
    shader->setSampler("tex", 7);
    glm::mat4 model = glm::translate(glm::mat4(1.0f), glm::vec3(position, 0.0f));
    model = glm::scale(model, glm::vec3(scale, 1.0f));
    glUniformMatrix4fv(shader->getUniformLocation("modelMatrix"), 1, GL_FALSE, glm::value_ptr(model));
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    meshes.get("quad")->draw(GL_TRIANGLES);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
}
