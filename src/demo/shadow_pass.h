// Shadow mapping: the light camera of a shadow pass.
#pragma once

#include <glm/glm.hpp>

#include "demo/effect.h"

class Light;

// The shadow camera's projection: 60 degrees, square, 0.1 to 200.
inline constexpr float kShadowFov = 60.0f;
inline constexpr int kShadowMapSize = 1024;
inline constexpr float kShadowNear = 0.1f;
inline constexpr float kShadowFar = 200.0f;

// Whether a light gets a shadow pass: enabled and shadow-casting.
bool castsShadow(const Light& light);

// In a shadow pass (lightIndex >= 0) turns the scene's active camera into the
// camera of the scene's light lightIndex and stores projection x view in the
// output's lightTransform. Does nothing in the camera pass. A light index the
// scene does not have is fatal.
void setupShadowCamera(EffectInput input, Scene* scene, EffectOutput* output);
