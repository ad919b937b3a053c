#include "demo/smoke.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>

#include "demo/scene_lookup.h"
#include "render/gl_state.h"
#include "render/mesh.h"
#include "render/pipeline.h"
#include "render/scene.h"
#include "render/shader.h"
#include "render/texture.h"

std::array<SmokeParticle, kSmokeParticleCount> makeSmokeParticles(glm::vec3 emitter, const glm::mat4& view)
{
    std::array<SmokeParticle, kSmokeParticleCount> particles;
    for (int i = 0; i < kSmokeParticleCount; ++i) {
        const float fi = static_cast<float>(i);
        // The mix of precisions is part of the look's definition: keep it.
        const float x = static_cast<float>(3.0 * std::cos(static_cast<double>(i)));
        const float y = 2.0f * static_cast<float>(std::sin(static_cast<double>(1.5f * fi)));
        const float z = 3.0f * static_cast<float>(std::sin(static_cast<double>(0.81f * fi)));
        SmokeParticle& p = particles[i];
        p.position = emitter + glm::vec3(x, y, z);
        p.viewPosition = glm::vec3(0.0f);
        p.viewPosition.z =
            view[0][2] * p.position.x + view[1][2] * p.position.y + view[2][2] * p.position.z + view[3][2];
        p.index = i;
    }
    std::sort(particles.begin(), particles.end(), [](const SmokeParticle& a, const SmokeParticle& b) {
        return a.viewPosition.z > b.viewPosition.z;
    });
    return particles;
}

void drawSmoke(ParameterMap& parameters, EffectInput input, Camera& camera, glm::vec3 emitter,
               FBOTexture depthTexture, const std::string& sceneName, const glm::mat4* shadowTransform,
               FBOTexture shadowTexture, float size)
{
    // Called on its own (no frame cache), it starts from a cache that knows nothing.
    GLState own;
    GLState& state = input.state ? *input.state : own;
    state.enable(GL_DEPTH_TEST);
    state.depthMask(GL_FALSE);
    state.enable(GL_BLEND);
    state.blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    Scene* scene = requireScene(*input.scenes, sceneName);
    Mesh* quad = input.meshes->get("quad");
    input.meshes->get("titans4b");
    Shader* shader = input.shaders->get("smoke");
    Texture* noise = input.textures->get("noise1");

    shader->use(state);
    // The scene's pipeline and its buffers serve the smoke too: nothing is made per frame.
    Pipeline& pipeline = scene->pipeline;
    pipeline.state = &state;
    pipeline.nextTextureUnit = kFirstMaterialTextureUnit;
    pipeline.shader = shader;
    pipeline.bindTransformBlock();
    pipeline.bindLightBlock();
    pipeline.setScreenSize(shader);
    shader->setParameters(parameters);
    pipeline.model = glm::mat4(1.0f);
    // Each quad sets its own model uniforms before it is drawn.
    pipeline.updateUniformsButModel(camera, scene->lights);

    depthTexture.bind(GL_TEXTURE6, state);
    shader->setSampler("depthbuffer", 6);
    shadowTexture.bind(GL_TEXTURE7, state);
    shader->setSampler("shadowbuffer", 7);
    shader->setMat4(shader->getUniformLocation("shadowTransform"), *shadowTransform);
    pipeline.bindTexture(noise, "noisetex");

    const auto particles = makeSmokeParticles(emitter, camera.view);

    state.disable(GL_CULL_FACE);
    for (const SmokeParticle& particle : particles) {
        // Each quad's matrix starts from the identity: no matrix stack is needed
        // (and none is made per frame).
        const float angle = static_cast<float>(particle.index) * 2.5f * 360.0f;
        glm::mat4 model = glm::translate(glm::mat4(1.0f), particle.position);
        model = glm::rotate(model, angle, glm::vec3(0.0f, 1.0f, 0.0f));
        pipeline.model = glm::scale(model, glm::vec3(size));
        pipeline.updateMatrices(camera);
        // The block holds only the camera's matrices, so it is written once.
        pipeline.updateCameraBlock(camera);
        pipeline.setModelUniforms(shader);
        quad->drawWith(GL_TRIANGLES, state);
    }
    state.enable(GL_CULL_FACE);
    state.disable(GL_BLEND);
    state.depthMask(GL_TRUE);
    pipeline.state = nullptr;
}

PostShadingCallback makeSmokeCallback(const std::string& sceneName, const Camera& camera, float size)
{
    return [sceneName, camera = Camera(camera), size](ParameterMap& parameters, EffectInput input,
                                                      ShadowMapData shadow, FBOTexture depthTexture) mutable {
        Scene* scene = requireScene(*input.scenes, sceneName);
        const glm::vec3 emitter = requireNamedInstance(scene, sceneName, "_empty.emit")->getPosition();
        drawSmoke(parameters, input, camera, emitter, depthTexture, sceneName, shadow.transform,
                  shadow.texture, size);
    };
}
