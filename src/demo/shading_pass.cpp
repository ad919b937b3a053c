// The deferred shading pass of TestDemo: the geometry buffer, the shadow map
// and the colour lookup become the lit image in colorBuffer.
#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

#include "demo/test_demo.h"
#include "render/mesh.h"
#include "render/pipeline.h"
#include "render/shader.h"

namespace {

void bindSampler(Shader* shader, int unit, GLenum target, GLuint texture, const char* sampler)
{
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(target, texture);
    glUniform1i(shader->getUniformLocation(sampler), unit);
}

} // namespace

void TestDemo::shadingPass(Camera* camera, std::vector<Light>* lights, ParameterMap& parameters,
                           FBO* shadowTarget, const glm::mat4* lightTransform)
{
    Shader* shader = shaders.get("shading");
    Mesh* quad = meshes.get("quad");
    Camera& viewer = camera != nullptr ? *camera : defaultCamera;
    std::vector<Light>& lightList = lights != nullptr ? *lights : defaultLights;

    Pipeline pipeline;
    glUseProgram(shader->program->programId);
    pipeline.shader = shader;
    pipeline.bindTransformBlock();
    pipeline.bindLightBlock();
    pipeline.setScreenSize(shader);
    shader->setParameters(parameters);
    pipeline.updateUniforms(viewer, lightList);

    static const char* const gbufferSamplers[] = {"albedobuffer", "normalbuffer", "positionbuffer",
                                                  "materialbuffer", "depthbuffer"};
    for (int unit = 0; unit < 5; ++unit)
        bindSampler(shader, unit, GL_TEXTURE_2D, geometryBuffer->getTexture(unit), gbufferSamplers[unit]);
    bindSampler(shader, 5, GL_TEXTURE_2D, shadowTarget->getTexture(0), "shadowbuffer");
    bindSampler(shader, 7, GL_TEXTURE_3D, colorLuts.at("colorlut_saturate")->textureId, "colorLUT");

    glUniformMatrix4fv(shader->getUniformLocation("shadowTransform"), 1, GL_FALSE, glm::value_ptr(*lightTransform));
    glDisable(GL_DEPTH_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, colorBuffer->framebuffer);
    quad->draw(GL_TRIANGLES);
}
