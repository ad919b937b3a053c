// The deferred shading pass of TestDemo: the geometry buffer, the shadow map
// and the colour lookup become the lit image in colorBuffer.
#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

#include "demo/test_demo.h"
#include "render/mesh.h"
#include "render/pipeline.h"
#include "render/shader.h"

void TestDemo::shadingPass(Camera* camera, std::vector<Light>* lights, ParameterMap& parameters,
                           FBO* shadowTarget, const glm::mat4* lightTransform)
{
    Shader* shader = shaders.get("shading");
    Mesh* quad = meshes.get("quad");
    Camera& viewer = camera != nullptr ? *camera : defaultCamera;
    std::vector<Light>& lightList = lights != nullptr ? *lights : defaultLights;

    Pipeline pipeline;
    shader->use();
    pipeline.shader = shader;
    pipeline.bindTransformBlock();
    pipeline.bindLightBlock();
    pipeline.setScreenSize(shader);
    shader->setParameters(parameters);
    pipeline.updateUniforms(viewer, lightList);

    static const char* const gbufferSamplers[] = {"albedobuffer", "normalbuffer", "positionbuffer",
                                                  "materialbuffer", "depthbuffer"};
    for (int unit = 0; unit < 5; ++unit) {
        geometryBuffer->bindTexture(unit, GL_TEXTURE0 + unit);
        shader->setSampler(gbufferSamplers[unit], unit);
    }
    shadowTarget->bindTexture(0, GL_TEXTURE5);
    shader->setSampler("shadowbuffer", 5);
    colorLuts.at("colorlut_saturate")->bind(GL_TEXTURE7);
    shader->setSampler("colorLUT", 7);

    glUniformMatrix4fv(shader->getUniformLocation("shadowTransform"), 1, GL_FALSE,
                       glm::value_ptr(*lightTransform));
    glDisable(GL_DEPTH_TEST);
    colorBuffer->bindFramebuffer();
    quad->draw(GL_TRIANGLES);
}
