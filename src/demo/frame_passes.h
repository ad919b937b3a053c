// The passes every demo of the engine draws a frame with: the render targets,
// the scene frame (geometry buffer, shadow maps, deferred shading with a colour
// lookup, the post-shading work), bloom, the final composite and the overlays.
// TestDemo and ScriptDemo both draw through one of these.
#pragma once

#include <glm/glm.hpp>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "demo/demo_base.h"
#include "demo/effect.h"
#include "demo/shading_target.h"
#include "render/camera.h"
#include "render/framebuffer.h"
#include "render/gl_state.h"
#include "render/light.h"
#include "render/pipeline.h"

class Mesh;
class Texture;
class Texture3D;

class FramePasses {
public:
    // Makes the targets at the window's size (activeSettings); the GL context must
    // be current. The stores must outlive the passes and hold the mesh "quad".
    FramePasses(MeshStore& meshes, TextureStore& textures, ShaderMap& shaders);
    ~FramePasses();
    FramePasses(const FramePasses&) = delete;
    FramePasses& operator=(const FramePasses&) = delete;

    // A frame starts: the state cache forgets what ran between frames.
    void beginFrame();
    void endFrame();

    // Runs `effect` for the camera pass into the geometry buffer, once more per
    // shadow-casting light it reports into the shadow buffer, shades the result
    // into the colour buffer and runs the effect's post-shading work there.
    void drawScene(Effect effect, const void* context, ParameterMap& parameters, SceneMap_t& scenes);

    // As TestDemo::shadingPass (see there).
    void shadingPass(Camera* camera, std::vector<Light>* lights, ParameterMap& parameters, FBO* shadowTarget,
                     const glm::mat4* lightTransform);
    // Blurs the lit image into the bloom target and composites both to the screen;
    // without bloom the composite gets a black bloom target.
    void postProcess(ParameterMap& parameters, FBO* colorTarget, FBO* scratchTarget, FBO* bloomTarget,
                     bool withBloom = true);
    // Blends a picture over the screen with the named shader.
    void drawOverlay(Texture& texture, glm::vec2 scale, const std::string& shaderName, glm::vec2 position);
    // The picture `pictures[id - 1]` (a texture name) for "overlay_id" id, faded by
    // "p_overlay_alpha"; both must be in the map already.
    void drawOverlays(ParameterMap& parameters, std::span<const char* const> pictures);

    // The colour lookup the shading pass grades with; must be set before it runs.
    void setColorLookup(Texture3D* lookup) { colorLookup = lookup; }

    FBO* geometry() const { return geometryBuffer.get(); }
    FBO* shadow() const { return shadowBuffer.get(); }
    FBO* color() const { return colorBuffer.get(); }
    FBO* bloom() const { return bloomBuffer.get(); }
    ShadingTarget* shading() const { return shadingTarget.get(); }
    GLState& state() { return glState; }

    const glm::mat4& lastShadowTransform() const { return shadowTransform; }
    int lastShadowPassCount() const { return shadowPassCount; }

private:
    // The passes above may be called on their own, after GL state changed behind the cache.
    void forgetStateOutsideFrame();
    // The final composite of the colour and bloom targets to the screen.
    void composite(ParameterMap& parameters, FBO* colorTarget, FBO* bloomTarget, Mesh& quad);

    MeshStore& meshes;
    TextureStore& textures;
    ShaderMap& shaders;
    std::unique_ptr<FBO> geometryBuffer;
    std::unique_ptr<FBO> shadowBuffer;
    std::unique_ptr<FBO> colorBuffer;
    std::unique_ptr<FBO> bloomBuffer;
    // colorBuffer with a copy of geometryBuffer's depth, for the shading pass.
    std::unique_ptr<ShadingTarget> shadingTarget;
    std::unique_ptr<Pipeline> shadingPipeline;
    std::vector<Light> defaultLights;
    Camera defaultCamera;
    Texture3D* colorLookup = nullptr; // not owned
    // What the frame has set in the GL; forgotten when a frame starts, as whatever
    // ran between frames (the editor's overlay, a readback) may have changed it.
    GLState glState;
    bool inFrame = false;
    glm::mat4 shadowTransform{1.0f};
    int shadowPassCount = 0;
};

// A target of the window's size with the given entries.
std::unique_ptr<FBO> makeFrameTarget(int width, int height, std::initializer_list<FBOFormat> formats);
