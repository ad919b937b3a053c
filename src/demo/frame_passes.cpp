/*
 * Creates the render targets and runs the scene part of a frame. An effect first draws into the
 * geometry buffer and reports its scene, lights and later work; it is then called again for each
 * shadow-casting light, and the results go to the shading pass and the post-shading work. One
 * shadow buffer serves all lights, so what remains for shading is the depth and transform of the
 * last caster.
 */
#include "demo/frame_passes.h"

#include <epoxy/gl.h>

#include "demo/shadow_pass.h"
#include "core/settings.h"
#include "render/scene.h"

std::unique_ptr<FBO> makeFrameTarget(int width, int height, std::initializer_list<FBOFormat> formats)
{
    // An initializer list is read-only, so the sizes are filled in on a copy, replacing the zeros
    // callers pass.
    std::vector<FBOFormat> list(formats);
    for (FBOFormat& f : list) {
        f.width = width;
        f.height = height;
    }
    return std::make_unique<FBO>(width, height, list.data(), static_cast<int>(list.size()));
}

FramePasses::FramePasses(MeshStore& meshes, TextureStore& textures, ShaderMap& shaders)
    : meshes(meshes)
    , textures(textures)
    , shaders(shaders)
{
    const int w = activeSettings.width;
    const int h = activeSettings.height;
    // The order of entries matters: drawScene hands on the depth texture as entry 4, the last one
    // here.
    geometryBuffer = makeFrameTarget(w, h,
                                     {{GL_R11F_G11F_B10F, GL_RGBA, GL_UNSIGNED_INT, 0, 0},
                                      {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 0, 0},
                                      {GL_RGB16F, GL_RGB, GL_UNSIGNED_INT, 0, 0},
                                      {GL_RGBA8, GL_RGBA, GL_UNSIGNED_INT, 0, 0},
                                      {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, 0, 0}});
    shadowBuffer = makeFrameTarget(kShadowMapSize, kShadowMapSize,
                                   {{GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, 0, 0}});
    colorBuffer = makeFrameTarget(w, h, {{GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT, 0, 0}});
    bloomBuffer = makeFrameTarget(w, h, {{GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT, 0, 0}});
    shadingTarget = std::make_unique<ShadingTarget>(*colorBuffer, *geometryBuffer);
    shadingPipeline = std::make_unique<Pipeline>();
    defaultLights.emplace_back(glm::vec3(0.0f), glm::vec3(0.0f), glm::vec3(1.0f), 1.0f, 75.0f, 0.0f, false,
                               false);
    defaultCamera.lookAt(glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, -1.0f));
}

FramePasses::~FramePasses()
{
    // Released first, as it was built on the colour and geometry buffers.
    shadingTarget.reset();
    geometryBuffer.reset();
    shadowBuffer.reset();
    colorBuffer.reset();
    bloomBuffer.reset();
    shadingPipeline.reset();
}

void FramePasses::beginFrame()
{
    glState.invalidate();
    inFrame = true;
}

void FramePasses::endFrame()
{
    inFrame = false;
}

// Within a frame the cache is kept, since beginFrame has already cleared it. Outside one, each
// standalone pass starts with nothing assumed about the GL.
void FramePasses::forgetStateOutsideFrame()
{
    if (!inFrame)
        glState.invalidate();
}

void FramePasses::drawScene(Effect effect, const void* context, ParameterMap& params, SceneMap_t& scenes)
{
    EffectInput input;
    input.target = geometryBuffer.get();
    input.lightIndex = -1;
    input.meshes = &meshes;
    input.textures = &textures;
    input.shaders = &shaders;
    input.scenes = &scenes;
    input.state = &glState;
    input.context = context;
    EffectOutput cameraOutput;
    EffectOutput shadowOutput;

    geometryBuffer->bindFramebuffer(glState);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    effect(params, input, &cameraOutput);

    // Taken before a shadow pass moves the scene's camera to a light.
    Camera cameraCopy;
    Camera* shadingCamera = nullptr;
    // An effect that reports no scene leaves the shading camera null.
    if (cameraOutput.scene != nullptr) {
        cameraCopy = cameraOutput.scene->camera;
        shadingCamera = &cameraCopy;
    }

    shadowPassCount = 0;
    if (cameraOutput.lights != nullptr) {
        // Indexed: effect calls may refresh the list, never resize it.
        for (size_t i = 0; i < cameraOutput.lights->size(); ++i) {
            if (!castsShadow((*cameraOutput.lights)[i]))
                continue;
            input.target = shadowBuffer.get();
            // The index is the light's place in the reported list, not the number of the pass: if
            // lights 0 and 2 cast shadows, the effect sees 0 and 2 and the count ends at 2.
            input.lightIndex = static_cast<int>(i);
            shadowBuffer->bind(glState);
            glClear(GL_DEPTH_BUFFER_BIT);
            // Only lightTransform is used from this output; scene, lights and post-shading work
            // come from the camera pass. Each pass starts from a cleared depth buffer, so maps
            // never mix.
            effect(params, input, &shadowOutput);
            ++shadowPassCount;
        }
        geometryBuffer->bind(glState);
    }
    // Still the identity when no light cast a shadow.
    shadowTransform = shadowOutput.lightTransform;

    shadingPass(shadingCamera, cameraOutput.lights, params, shadowBuffer.get(), &shadowOutput.lightTransform);

    if (cameraOutput.postShading) {
        input.target = colorBuffer.get();
        input.lightIndex = -1;
        ShadowMapData shadow;
        shadow.transform = &shadowOutput.lightTransform;
        // Depth is the shadow buffer's only entry, hence 0.
        shadow.texture = {shadowBuffer.get(), 0};
        cameraOutput.postShading(params, input, shadow, {geometryBuffer.get(), 4});
    }
}
