// The demo's four effects and the steps they share: camera selection and sync
// offsets, the light offset, the skybox and the wobble of the figure.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <array>
#include <span>
#include <string>

#include "demo/effect.h"
#include "demo/scene_lookup.h"

// Makes camera "cam_num" (clamped to the scene's cameras) the active one; the index used.
int selectSceneCamera(ParameterMap& parameters, Scene* scene);
// Moves the active camera by ("camx", "camy", "camz") and "cam_in" along its direction.
void applyCameraSync(ParameterMap& parameters, Scene* scene);
// Moves the scene's first light by ("light_x", "light_y", "light_z").
void applyLightSync(ParameterMap& parameters, Scene* scene);
// The sky gradient behind the scene, drawn without writing depth.
void drawSkybox(Scene* scene, EffectInput input, glm::vec3 lightDirection, glm::vec3 lightColor,
                glm::vec3 darkColor);
// Draws the scene's instances with its own pipeline and the frame's state cache.
void drawSceneGraph(Scene* scene, ParameterMap& parameters, EffectInput input);
// Makes "geometry" current with the frame's parameters, as the scene's draw expects.
void useGeometryShader(ParameterMap& parameters, EffectInput input);
// Selects the camera, applies the camera sync offsets and, in a shadow pass,
// turns the camera into the light's.
void placeCamera(ParameterMap& parameters, EffectInput input, Scene* scene, EffectOutput* output);
// The tilt of "_ukkeli" for angle `a`: w 1, x sin(a)/2, y 0, z cos(a)/2, not normalised.
glm::quat wobbleOrientation(float a);

void drawPate(ParameterMap& parameters, EffectInput input, EffectOutput* output);
void drawRoomsWithSmoke(ParameterMap& parameters, EffectInput input, EffectOutput* output);
void drawMatelija(ParameterMap& parameters, EffectInput input, EffectOutput* output);
void drawRooms(ParameterMap& parameters, EffectInput input, EffectOutput* output);

// The effect table, selected by the parameter "effect".
inline constexpr int kEffectCount = 4;
std::array<Effect, kEffectCount> effectTable();
// The parameters effect `index` of the table reads by name, in the order it reads
// them: the frame adds the absent ones beforehand, from entries it keeps.
std::span<const char* const> effectParameters(int index);

// The table index for the value of "effect": truncated toward zero, values that
// are not numbers or leave the 32-bit range count as below 0; below 0 gives 0 and
// past the table the last effect, with a debug message naming the index.
int effectIndexFor(float effect);
// The same for a table of `count` effects (at least one).
int effectIndexFor(float effect, int count);
