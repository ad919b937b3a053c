/*
 * Turns one set of parameters into a finished picture through a fixed chain of passes. render()
 * has the selected effect draw into the geometry buffer, calls the same effect again for each
 * light that casts a shadow, and hands the results to the lighting, an optional step of the
 * effect's own, the bloom and the overlays. The passes share glState, which is emptied when a
 * frame starts, and frameParameters, which is open between begin() and end(). The targets are made
 * once in the constructor, and their attachment order matters to the passes that read them.
 */
#include "demo/test_demo.h"

#include <epoxy/gl.h>

#include "demo/effects.h"
#include "demo/shadow_pass.h"
#include "core/settings.h"
#include "render/asset_store.h"
#include "render/mesh.h"
#include "render/scene.h"
#include "render/shader.h"
#include "render/shader_preprocessor.h"

namespace {

// The callers leave width and height at 0 in their formats and the size is filled in here, so the
// attachments of a target cannot differ in size. The list is copied first because the elements of
// an initializer_list are const.
std::unique_ptr<FBO> makeTarget(int width, int height, std::initializer_list<FBOFormat> formats)
{
    std::vector<FBOFormat> list(formats);
    for (FBOFormat& f : list) {
        f.width = width;
        f.height = height;
    }
    return std::make_unique<FBO>(width, height, list.data(), static_cast<int>(list.size()));
}

} // namespace

TestDemo::TestDemo(Window& window, Song& song, AssetStore& assets)
    : DemoBase(window, song, assets)
{
    // Drops a GL error flag left from before, so that a later check does not blame this setup for
    // it.
    glGetError();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);

    const int w = activeSettings.width;
    const int h = activeSettings.height;
    // The order is the attachment index: the depth entry is the fifth, so render() passes it on as
    // {geometryBuffer.get(), 4}. An entry added before it shifts that index.
    geometryBuffer = makeTarget(w, h,
                                {{GL_R11F_G11F_B10F, GL_RGBA, GL_UNSIGNED_INT, 0, 0},
                                 {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 0, 0},
                                 {GL_RGB16F, GL_RGB, GL_UNSIGNED_INT, 0, 0},
                                 {GL_RGBA8, GL_RGBA, GL_UNSIGNED_INT, 0, 0},
                                 {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, 0, 0}});
    // Depth only, and square at kShadowMapSize whatever the window's resolution.
    shadowBuffer = makeTarget(kShadowMapSize, kShadowMapSize,
                              {{GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, 0, 0}});
    colorBuffer = makeTarget(w, h, {{GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT, 0, 0}});
    bloomBuffer = makeTarget(w, h, {{GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT, 0, 0}});
    // Built from references to both targets, so it comes after them here and goes before them in
    // the destructor.
    shadingTarget = std::make_unique<ShadingTarget>(*colorBuffer, *geometryBuffer);

    meshes.add(std::make_unique<TetraMesh>(), "tetra");
    meshes.add(std::make_unique<QuadMesh>(), "quad");

    Texture* black = textures.get("black");
    Texture* checker = textures.get("checker");
    Shader* geometry = shaders.get("geometry");
    testMaterial =
        std::make_unique<Material>("testmaterial", geometry, checker, black, 250.0f, 1.0f, glm::vec3(1.0f));
    for (int i = 0; i < 2; ++i)
        testInstances.emplace_back(meshes.get("titans4b"), testMaterial.get(), glm::vec3(0.0f),
                                   glm::vec3(1.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));

    colorLutImage = std::make_unique<Texture>(true, false, GL_RGBA, "colorlut.png");
    colorLuts["colorlut"] = std::make_unique<Texture3D>(32, false, GL_RGBA, "colorlut.png");
    colorLuts["colorlut_saturate"] = std::make_unique<Texture3D>(32, false, GL_RGBA, "colorlut_saturate.png");
    // A plain pointer to a texture that the map owns: it holds until colorLuts is cleared or this
    // entry is replaced.
    saturateLut = colorLuts.at("colorlut_saturate").get();
    shadingPipeline = std::make_unique<Pipeline>();

    defaultLights.emplace_back(glm::vec3(0.0f), glm::vec3(0.0f), glm::vec3(1.0f), 1.0f, 75.0f, 0.0f, false,
                               false);
    defaultCamera.lookAt(glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, -1.0f));
}

// Releases by hand in a chosen order: shadingTarget before the two targets it was built from, and
// saturateLut set to null before the map that owns its texture is emptied.
TestDemo::~TestDemo()
{
    // The next shader load starts a fresh preprocessor.
    destroySharedPreprocessor();
    shadingTarget.reset();
    geometryBuffer.reset();
    shadowBuffer.reset();
    colorBuffer.reset();
    bloomBuffer.reset();
    colorLutImage.reset();
    saturateLut = nullptr;
    colorLuts.clear();
    shadingPipeline.reset();
    testMaterial.reset();
    testInstances.clear();
    defaultLights.clear();
}

void TestDemo::update(Window&, float) { }

void TestDemo::reloadAssets()
{
    shaders.reloadShaders(false);
}

void TestDemo::forgetStateOutsideFrame()
{
    // render() has already invalidated the cache and the passes keep it current from there, so
    // during a frame it is left alone and its knowledge is kept.
    if (!inFrame)
        glState.invalidate();
}

void TestDemo::render(float, ParameterMap incoming)
{
    glState.invalidate();
    inFrame = true;
    // Every name the frame reads is added to its copy before the step that reads
    // it, from entries kept between frames: reading allocates nothing.
    ParameterMap& params = frameParameters.begin(incoming);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glState.enable(GL_DEPTH_TEST);

    const auto effects = effectTable();
    const int index = effectIndexFor(frameParameters.read("effect"));
    const Effect effect = effects[index];

    // Effect 2 draws its scene with the light moved by the sync offset for the whole frame.
    Scene* movedLightScene = nullptr;
    Light keptLight;
    // The light is changed in place in the shared scene, so the whole light is kept and put back
    // at the end. With a light at x = 1 and light_x = 0.5 each frame draws at 1.5; without the
    // restore the next would draw at 2.0.
    if (index == 2) {
        movedLightScene = requireScene(sceneMap, "matelija");
        Light& light = requireFirstLight(movedLightScene, "matelija");
        keptLight = light;
        const float x = frameParameters.read("light_x");
        const float y = frameParameters.read("light_y");
        const float z = frameParameters.read("light_z");
        light.position += glm::vec3(x, y, z);
    }
    frameParameters.add(effectParameters(index));

    EffectInput input;
    input.target = geometryBuffer.get();
    // -1 asks the effect for its camera view; the shadow loop below puts the index of a light here
    // instead.
    input.lightIndex = -1;
    input.meshes = &meshes;
    input.textures = &textures;
    input.shaders = &shaders;
    input.scenes = &sceneMap;
    input.state = &glState;
    EffectOutput cameraOutput;
    EffectOutput shadowOutput;

    geometryBuffer->bindFramebuffer(glState);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    effect(params, input, &cameraOutput);

    // Taken before a shadow pass moves the scene's camera to a light.
    Camera cameraCopy;
    Camera* shadingCamera = nullptr;
    // Without a scene the pointer stays null, and shadingPass falls back to the default camera.
    if (cameraOutput.scene != nullptr) {
        cameraCopy = cameraOutput.scene->camera;
        shadingCamera = &cameraCopy;
    }

    lastShadowPassCount = 0;
    if (cameraOutput.lights != nullptr) {
        // Indexed: effect calls may refresh the list, never resize it.
        for (size_t i = 0; i < cameraOutput.lights->size(); ++i) {
            if (!castsShadow((*cameraOutput.lights)[i]))
                continue;
            // There is one shadow buffer and each pass clears it, so the shading gets the depth of
            // the last caster: with casters at 0 and 2, that of light 2. The effect writes to
            // shadowOutput here, which leaves the scene, lights and callback in cameraOutput
            // untouched.
            input.target = shadowBuffer.get();
            input.lightIndex = static_cast<int>(i);
            shadowBuffer->bind(glState);
            glClear(GL_DEPTH_BUFFER_BIT);
            effect(params, input, &shadowOutput);
            ++lastShadowPassCount;
        }
        geometryBuffer->bind(glState);
    }
    lastShadowTransform = shadowOutput.lightTransform;

    shadingPass(shadingCamera, cameraOutput.lights, params, shadowBuffer.get(), &shadowOutput.lightTransform);

    // Runs after the lighting and before the bloom, so what it draws into colorBuffer is blurred
    // and composited too. It relies on the framebuffer that shadingPass leaves bound. The light
    // index goes back to -1 because the shadow loop may have left a light's number in it.
    if (cameraOutput.postShading) {
        input.target = colorBuffer.get();
        input.lightIndex = -1;
        ShadowMapData shadow;
        shadow.transform = &shadowOutput.lightTransform;
        shadow.texture = {shadowBuffer.get(), 0};
        cameraOutput.postShading(params, input, shadow, {geometryBuffer.get(), 4});
    }

    postProcess(params, colorBuffer.get(), geometryBuffer.get(), bloomBuffer.get());
    // What drawOverlays reads, added after the passes above set their "p_" uniforms.
    static constexpr const char* overlayParameters[] = {"p_overlay_alpha", "overlay_id"};
    frameParameters.add(overlayParameters);
    drawOverlays(params);

    if (movedLightScene != nullptr)
        movedLightScene->lights.front() = keptLight;
    frameParameters.end();
    inFrame = false;
}

DemoBase* createDemoObject(Window& window, Song& song, AssetStore& assets)
{
    return new TestDemo(window, song, assets);
}
