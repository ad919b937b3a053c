// The smoke: ten alpha-blended quads around a scene's emitter, drawn forward
// after the shading pass, lit and shadowed by the scene and faded against its depth.
#pragma once

#include <glm/glm.hpp>

#include <array>
#include <string>

#include "demo/effect.h"
#include "render/camera.h"

inline constexpr int kSmokeParticleCount = 10;

struct SmokeParticle {
    glm::vec3 position;     // world
    glm::vec3 viewPosition; // only z is filled: the depth order
    int index;              // number before sorting, fixes the quad's turn
};

// The ten particles around `emitter`, nearest to the camera (largest view z) first.
std::array<SmokeParticle, kSmokeParticleCount> makeSmokeParticles(glm::vec3 emitter, const glm::mat4& view);

// Draws the smoke of scene `sceneName` into the bound framebuffer.
void drawSmoke(ParameterMap& parameters, EffectInput input, Camera& camera, glm::vec3 emitter,
               FBOTexture depthTexture, const std::string& sceneName, const glm::mat4* shadowTransform,
               FBOTexture shadowTexture, float size);

// The post-shading work of an effect: the smoke at the scene's "_empty.emit",
// seen by `camera` (copied now), quads of half-width `size`.
PostShadingCallback makeSmokeCallback(const std::string& sceneName, const Camera& camera, float size);
