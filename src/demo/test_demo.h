// The demo production: owns the render targets and the colour lookups and draws
// each frame from the parameters through the effect that "effect" selects.
#pragma once

#include <glm/glm.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "demo/demo_base.h"
#include "demo/effect.h"
#include "demo/frame_parameters.h"
#include "demo/frame_passes.h"
#include "demo/shading_target.h"
#include "render/camera.h"
#include "render/framebuffer.h"
#include "render/gl_state.h"
#include "render/instance.h"
#include "render/light.h"
#include "render/material.h"
#include "render/pipeline.h"
#include "render/texture.h"

class TestDemo : public DemoBase {
public:
    // Needs the window's GL context current; every asset it names must exist.
    TestDemo(Window& window, Song& song, AssetStore& assets);
    ~TestDemo() override;

    void update(Window& window, float time) override;
    // Draws one frame; the time is unused, timing comes through the parameters.
    void render(float time, ParameterMap incoming) override;
    // Recompiles the shaders whose files changed.
    void reloadAssets() override;

    // Lights the geometry buffer into colorBuffer. Null camera or lights mean the
    // defaults. With the shader "background" loaded, the lighting covers only the
    // pixels a surface covers and "background" grades the others, and colorBuffer
    // is left bound with a copy of the geometry buffer's depth attached, so that
    // what draws next (the smoke) is depth-tested against the scene.
    void shadingPass(Camera* camera, std::vector<Light>* lights, ParameterMap& parameters, FBO* shadowTarget,
                     const glm::mat4* lightTransform)
    {
        passes->shadingPass(camera, lights, parameters, shadowTarget, lightTransform);
    }
    // Blurs the lit image into the bloom target and composites both to the screen.
    void postProcess(ParameterMap& parameters, FBO* colorTarget, FBO* scratchTarget, FBO* bloomTarget)
    {
        passes->postProcess(parameters, colorTarget, scratchTarget, bloomTarget);
    }
    // Blends a picture over the screen with the named shader.
    void drawOverlay(Texture& texture, glm::vec2 scale, const std::string& shaderName, glm::vec2 position)
    {
        passes->drawOverlay(texture, scale, shaderName, position);
    }

    // The render targets, for tests and tools that inspect a frame.
    FBO* getGeometryBuffer() const { return passes->geometry(); }
    FBO* getShadowBuffer() const { return passes->shadow(); }
    FBO* getColorBuffer() const { return passes->color(); }
    FBO* getBloomBuffer() const { return passes->bloom(); }
    ShadingTarget* getShadingTarget() const { return passes->shading(); }

    // The shadow transform the last frame's shading received (identity without shadow pass).
    const glm::mat4& getLastShadowTransform() const { return passes->lastShadowTransform(); }
    // How many shadow passes the last frame ran.
    int getLastShadowPassCount() const { return passes->lastShadowPassCount(); }

private:
    // The targets and passes of the frame.
    std::unique_ptr<FramePasses> passes;
    std::vector<Instance> testInstances; // kept, never drawn
    std::unique_ptr<Material> testMaterial;
    std::unique_ptr<Texture> colorLutImage; // kept, never sampled
    std::map<std::string, std::unique_ptr<Texture3D>> colorLuts;
    Texture3D* saturateLut = nullptr; // in colorLuts
    // The frame's parameters, in entries kept from frame to frame.
    FrameParameters frameParameters;
};

// The script's way to make the demo; the caller owns it.
DemoBase* createDemoObject(Window& window, Song& song, AssetStore& assets);
