// The deferred shading pass of TestDemo: the geometry buffer, the shadow map
// and the colour lookup become the lit image in colorBuffer.
#include <epoxy/gl.h>

#include "demo/test_demo.h"
#include "render/mesh.h"
#include "render/pipeline.h"
#include "render/shader.h"

void TestDemo::shadingPass(Camera* camera, std::vector<Light>* lights, ParameterMap& parameters,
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
    saturateLut->bindWith(GL_TEXTURE7, glState);
    shader->setSampler("colorLUT", 7);

    shader->setMat4(shader->getUniformLocation("shadowTransform"), *lightTransform);

    // Both quads lie at depth 1, the clear depth: equal to it only where no
    // surface was drawn (the background), greater than every surface.
    shadingTarget->copyDepthAndBind(glState);
    glState.enable(GL_DEPTH_TEST);
    glState.depthMask(GL_FALSE);
    glDepthFunc(GL_LEQUAL);
    Shader* background = shaders.get("background");
    background->use(glState);
    background->setSampler("albedobuffer", 0);
    background->setSampler("colorLUT", 7);
    quad->drawWith(GL_TRIANGLES, glState);

    glDepthFunc(GL_GREATER);
    shader->use(glState);
    quad->drawWith(GL_TRIANGLES, glState);

    glDepthFunc(GL_LESS);
    glState.depthMask(GL_TRUE);
    glState.disable(GL_DEPTH_TEST);
    pipeline.state = nullptr;
}
