// A demo whose effects the script declares: scene effects (a scene of the scene
// map through the engine's passes) and shader effects (one full-screen fragment
// shader), chosen per frame by the parameter "effect", with cross-fades between
// them, and each drawn through bloom, the final composite and the overlays
// unless it switches them off. A declaration that cannot work is refused when it
// is made (std::invalid_argument naming what is wrong), never a black frame later.
#pragma once

#include <glm/glm.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "demo/demo_base.h"
#include "demo/frame_parameters.h"
#include "demo/frame_passes.h"

class FBO;
class Instance;
class ShaderProgram;
class Texture;
class Texture3D;

class ScriptDemo : public DemoBase {
public:
    // Needs the window's GL context current. Declares no effect: until one is
    // declared every frame is black.
    ScriptDemo(Window& window, Song& song, AssetStore& assets);
    ~ScriptDemo() override;

    // Draws the effect "effect" selects (truncated, clamped to the declared ones).
    void render(float time, ParameterMap incoming) override;
    // Recompiles the shaders whose files changed.
    void reloadAssets() override;

    // Declares an effect drawing the scene filed under `scene` in the scene map;
    // the effect's index. Options, as a list of name value pairs:
    //   sky 0|1, sky_direction {x y z}, sky_color {r g b}, sky_dark {r g b},
    //   smoke SIZE (0: none; needs an instance "_empty.emit"), lut NAME (the
    //   colour lookup NAME.png, 32 slices of 32 x 32; default colorlut),
    //   bloom 0|1, post 0|1, overlays 0|1.
    int addSceneEffect(const std::string& scene, const std::string& options = "");
    // Declares an effect drawing the loaded shader `shader` over the whole
    // picture; the effect's index. Options:
    //   textures {NAME ...} (each bound to the sampler of the same name),
    //   feedback 0|1 (the sampler "previous" holds the effect's last picture),
    //   bloom 0|1, post 0|1, overlays 0|1.
    int addShaderEffect(const std::string& shader, const std::string& options = "");
    // While "effect" selects `from`, the value of `parameter` (0 to 1) fades from
    // its picture to the picture of `to`; from 1 on only `to` is drawn.
    void addCrossFade(int from, int to, const std::string& parameter);
    // The picture "overlay_id" N shows; N is the answer, from 1 up.
    int addOverlay(const std::string& texture);

    // Work run once per frame of the effect, before it draws, with the frame's
    // parameters: false and a message when it failed (logged, the frame goes on).
    using Callback = std::function<bool(std::string& error)>;
    void setCallback(int effect, Callback callback);

    int getEffectCount() const { return static_cast<int>(effects.size()); }
    // The parameters of the frame being drawn: what a callback reads and writes.
    ParameterMap& frameParameterMap() { return frameParameters.map(); }
    FramePasses& getPasses() { return *passes; }

    struct DeclaredEffect;

private:
    struct CrossFade {
        int from;
        int to;
        std::string parameter;
    };

    DeclaredEffect& declare(const std::string& kind, const std::string& name, const std::string& options);
    // Draws the effect into its picture, which it answers.
    FBO* drawEffect(DeclaredEffect& effect, ParameterMap& params);
    FBO* drawShaderEffect(DeclaredEffect& effect, ParameterMap& params);
    // Draws `picture` into the bound framebuffer with the copy program.
    void copyPicture(const FBO& picture);
    // Bloom, composite and overlays as the effect asks, to the screen.
    void present(const DeclaredEffect& effect, ParameterMap& params, FBO* picture);
    Texture3D* colorLookup(const std::string& name);
    void requireShader(const std::string& name, const std::string& why) const;

    std::unique_ptr<FramePasses> passes;
    std::vector<std::unique_ptr<DeclaredEffect>> effects;
    std::vector<CrossFade> fades;
    std::vector<std::string> overlayNames;
    std::vector<const char*> overlayPictures; // overlayNames' texts
    std::vector<std::pair<std::string, std::unique_ptr<Texture3D>>> lookups;
    // The first picture of a cross-fade, and the program that copies pictures.
    std::unique_ptr<FBO> fadeBuffer;
    std::unique_ptr<ShaderProgram> copyProgram;
    FrameParameters frameParameters;
};

// Script commands that move what a scene holds, for an effect's callback. Each
// throws std::invalid_argument naming what the scene lacks.
void setInstancePosition(Scene& scene, const std::string& name, float x, float y, float z);
// Turns the instance by `angle` radians about the vertical axis.
void setInstanceTurn(Scene& scene, const std::string& name, float angle);
void setLightPosition(Scene& scene, int light, float x, float y, float z);
// Camera `camera` of the scene (as "cam_num" selects) at the eye, looking at the target.
void setCameraLookAt(Scene& scene, int camera, float eyeX, float eyeY, float eyeZ, float targetX, float targetY,
                     float targetZ);
