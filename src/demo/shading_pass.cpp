// The deferred shading pass of the frame: the geometry buffer, the shadow map
// and the colour lookup become the lit image in colorBuffer.
#include <epoxy/gl.h>

#include "demo/frame_passes.h"
#include "render/gl_state.h"
#include "render/mesh.h"
#include "render/pipeline.h"
#include "render/shader.h"
#include "render/texture.h"

namespace {

// Draws the lit pixels with `shading` and the others with `background`, depth-
// tested against a copy of the geometry buffer's depth. Both quads lie at depth 1,
// the clear depth: equal to it only where no surface was drawn, greater than
// every surface.
void shadeSplitByDepth(GLState& state, ShadingTarget& target, Shader& shading, Shader& background, Mesh& quad)
{
    target.copyDepthAndBind(state);
    state.enable(GL_DEPTH_TEST);
    state.depthMask(GL_FALSE);
    glDepthFunc(GL_LEQUAL);
    background.use(state);
    background.setSampler("albedobuffer", 0);
    background.setSampler("colorLUT", 7);
    quad.drawWith(GL_TRIANGLES, state);

    glDepthFunc(GL_GREATER);
    shading.use(state);
    quad.drawWith(GL_TRIANGLES, state);

    glDepthFunc(GL_LESS);
    state.depthMask(GL_TRUE);
    state.disable(GL_DEPTH_TEST);
}

} // namespace

void FramePasses::shadingPass(Camera* camera, std::vector<Light>* lights, ParameterMap& parameters,
                           FBO* shadowTarget, const glm::mat4* lightTransform)
{
    forgetStateOutsideFrame();
    Shader* shader = shaders.get("shading");
    Mesh* quad = meshes.get("quad");
    Camera& viewer = camera != nullptr ? *camera : defaultCamera;
    std::vector<Light>& lightList = lights != nullptr ? *lights : defaultLights;

    Pipeline& pipeline = *shadingPipeline;
    shader->use(glState);
    pipeline.state = &glState;
    pipeline.shader = shader;
    pipeline.bindTransformBlock();
    pipeline.bindLightBlock();
    pipeline.setScreenSize(shader);
    shader->setParameters(parameters);
    pipeline.updateUniforms(viewer, lightList);

    static const char* const gbufferSamplers[] = {"albedobuffer", "normalbuffer", "positionbuffer",
                                                  "materialbuffer", "depthbuffer"};
    for (int unit = 0; unit < 5; ++unit) {
        geometryBuffer->bindTexture(unit, GL_TEXTURE0 + unit, glState);
        shader->setSampler(gbufferSamplers[unit], unit);
    }
    shadowTarget->bindTexture(0, GL_TEXTURE5, glState);
    shader->setSampler("shadowbuffer", 5);
    colorLookup->bindWith(GL_TEXTURE7, glState);
    shader->setSampler("colorLUT", 7);

    shader->setMat4(shader->getUniformLocation("shadowTransform"), *lightTransform);

    const auto& loaded = shaders.all();
    const auto background = loaded.find("background");
    if (background != loaded.end()) {
        shadeSplitByDepth(glState, *shadingTarget, *shader, *background->second, *quad);
    } else {
        // A data set without "background": one quad over every pixel, untested.
        glState.disable(GL_DEPTH_TEST);
        colorBuffer->bindFramebuffer(glState);
        quad->drawWith(GL_TRIANGLES, glState);
    }
    pipeline.state = nullptr;
}
