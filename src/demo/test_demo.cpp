/*
 * Sets up the demo's fixed GL state, meshes, test material and colour lookups once, then draws
 * frames from the script's parameters. A frame runs between beginFrame and endFrame of the shared
 * passes: the scene through the chosen effect, then post-processing, then the overlays. One
 * parameter set serves these steps and is extended just before a step that needs more names. The
 * destructor takes the passes down before the lookup textures they were given.
 */
#include "demo/test_demo.h"

#include <epoxy/gl.h>

#include "demo/effects.h"
#include "demo/shadow_pass.h"
#include "render/asset_store.h"
#include "render/mesh.h"
#include "render/scene.h"
#include "render/shader.h"
#include "render/shader_preprocessor.h"

TestDemo::TestDemo(Window& window, Song& song, AssetStore& assets)
    : DemoBase(window, song, assets)
{
    // Reading the error flag also clears it, so an error raised earlier is not blamed on the setup
    // below.
    glGetError();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);

    passes = std::make_unique<FramePasses>(meshes, textures, shaders);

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
    // A plain pointer to a texture the map owns; adding other entries to the map does not move it.
    saturateLut = colorLuts.at("colorlut_saturate").get();
    passes->setColorLookup(saturateLut);
}

TestDemo::~TestDemo()
{
    // The next shader load starts a fresh preprocessor.
    destroySharedPreprocessor();
    // The passes were handed saturateLut, so they go before colorLuts frees it. Left to the
    // members' reverse declaration order, the map would go first.
    passes.reset();
    colorLutImage.reset();
    saturateLut = nullptr;
    colorLuts.clear();
    testMaterial.reset();
    testInstances.clear();
}

void TestDemo::update(Window&, float) { }

void TestDemo::reloadAssets()
{
    shaders.reloadShaders(false);
}

void TestDemo::render(float, ParameterMap incoming)
{
    passes->beginFrame();
    GLState& glState = passes->state();
    // Every name the frame reads is added to its copy before the step that reads
    // it, from entries kept between frames: reading allocates nothing.
    ParameterMap& params = frameParameters.begin(incoming);
    // glClear honours the depth write mask, so a pass that turns depth writes off has to turn them
    // on again, as drawSmoke does.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glState.enable(GL_DEPTH_TEST);

    const auto effects = effectTable();
    const int index = effectIndexFor(frameParameters.read("effect"));
    const Effect effect = effects[index];

    // Effect 2 draws its scene with the light moved by the sync offset for the whole frame.
    Scene* movedLightScene = nullptr;
    Light keptLight;
    if (index == 2) {
        movedLightScene = requireScene(sceneMap, "matelija");
        Light& light = requireFirstLight(movedLightScene, "matelija");
        // The whole light is kept because the += below changes the scene's own light. With x at 1
        // and an offset of 0.5 it is drawn at 1.5; without the copy back, the next frame would
        // draw it at 2.
        keptLight = light;
        const float x = frameParameters.read("light_x");
        const float y = frameParameters.read("light_y");
        const float z = frameParameters.read("light_z");
        light.position += glm::vec3(x, y, z);
    }
    frameParameters.add(effectParameters(index));

    passes->drawScene(effect, nullptr, params, sceneMap);
    passes->postProcess(params, passes->color(), passes->geometry(), passes->bloom());
    // What drawOverlays reads, added after the passes above set their "p_" uniforms.
    static constexpr const char* overlayParameters[] = {"p_overlay_alpha", "overlay_id"};
    frameParameters.add(overlayParameters);
    static constexpr const char* pictures[] = {"logo", "credits", "greets"};
    passes->drawOverlays(params, pictures);

    // Put back only after the overlays, so the light stays in one place for the whole frame. A
    // return added above this would leave it moved.
    if (movedLightScene != nullptr)
        movedLightScene->lights.front() = keptLight;
    frameParameters.end();
    passes->endFrame();
}

DemoBase* createDemoObject(Window& window, Song& song, AssetStore& assets)
{
    return new TestDemo(window, song, assets);
}
