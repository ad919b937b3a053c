// The records passed between the demo's frame and its effects, and the shape
// of an effect: a function that draws one scene from the frame's parameters.
#pragma once

#include <epoxy/gl.h>
#include <glm/glm.hpp>

#include <vector>

#include "demo/demo_base.h"
#include "core/inplace_function.h"
#include "core/parameter_map.h"
#include "render/framebuffer.h"

class MeshStore;
class TextureStore;
class ShaderMap;
class Light;
class GLState;

// What an effect call draws into and with.
struct EffectInput {
    FBO* target = nullptr; // bound for this call; informational
    int lightIndex = -1;   // -1 for the camera pass, else the shadow light's index
    MeshStore* meshes = nullptr;
    TextureStore* textures = nullptr;
    ShaderMap* shaders = nullptr;
    SceneMap_t* scenes = nullptr;
    GLState* state = nullptr; // the frame's GL state cache; null outside a frame
    // What a script-declared effect was declared with; null for the built-in ones.
    const void* context = nullptr;
};

// The shadow map as the post-shading work sees it.
struct ShadowMapData {
    const glm::mat4* transform = nullptr; // projection x view of the last shadow light
    FBOTexture texture;                   // depth texture of the shadow target
};

// Work run after the shading pass (the smoke): parameters, input, shadow map and
// the depth texture of the geometry buffer. Held in place: the smoke's callable
// (scene name, camera, size) is made every frame without allocating.
inline constexpr std::size_t kPostShadingCapacity = 384;
using PostShadingCallback =
    InplaceFunction<void(ParameterMap&, EffectInput, ShadowMapData, FBOTexture), kPostShadingCapacity>;

// What an effect reports back.
struct EffectOutput {
    Scene* scene = nullptr;               // the scene drawn; its camera shades the frame
    std::vector<Light>* lights = nullptr; // lights for shadows and shading; null if unset
    PostShadingCallback postShading;      // may be empty
    glm::mat4 lightTransform{1.0f};       // written by setupShadowCamera
};

using Effect = void (*)(ParameterMap& parameters, EffectInput input, EffectOutput* output);
