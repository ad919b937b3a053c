// The demo's frame: every effect draws the scene without GL errors, effect
// selection clamps, missing content ends the process naming what is missing.
#include "demo_world.h"

#include <cmath>
#include <limits>
#include <set>

#include "demo/effects.h"

namespace {

// Share of pixels that are not black, and the spread of their luminance.
struct Coverage {
    // From 0 to 1, counting a pixel as lit when its luma is above 8.
    double litShare;
    // Brightest minus darkest luma; 0 for a picture of one flat colour.
    int lumaRange;
    size_t distinctColours;
};

// Takes four bytes per pixel and ignores the alpha. The picture must hold at least one pixel, as
// the share divides by the pixel count.
Coverage measure(const std::vector<unsigned char>& rgba)
{
    size_t lit = 0;
    int lo = 255, hi = 0;
    std::set<unsigned> colours;
    for (size_t i = 0; i < rgba.size(); i += 4) {
        // Integer weights of 2, 7 and 1 tenths for red, green and blue, so white gives 255 and
        // pure blue only 25.
        const int luma = (rgba[i] * 2 + rgba[i + 1] * 7 + rgba[i + 2]) / 10;
        if (luma > 8)
            ++lit;
        lo = std::min(lo, luma);
        hi = std::max(hi, luma);
        // The three bytes are packed into one number, so two pixels count as one colour only if
        // all three channels agree.
        colours.insert(rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2]);
    }
    return {static_cast<double>(lit) / (rgba.size() / 4), hi - lo, colours.size()};
}

} // namespace

TEST_F(DemoWorld, EveryEffectDrawsTheLitSceneWithoutGLErrors)
{
    makeDemo();
    EXPECT_NO_GL_ERROR();
    for (int effect = 0; effect < kEffectCount; ++effect) {
        SCOPED_TRACE("effect " + std::to_string(effect));
        ParameterMap params{{"effect", static_cast<float>(effect)}, {"p_time", 1.5f}, {"p_rotation", 0.5f}};
        demo->render(0.0f, params);
        EXPECT_NO_GL_ERROR();
        const Coverage c = measure(readScreen());
        // Together the three limits reject a frame that is mostly black, one that is evenly
        // filled, and one with only a handful of colours.
        EXPECT_GT(c.litShare, 0.3);
        EXPECT_GT(c.lumaRange, 40);
        EXPECT_GT(c.distinctColours, 100u);
    }
}

// Runs the passes of a frame by hand, in order, and checks after each one. GL keeps an error flag
// until it is read, so a single check at the end could not tell which pass raised it.
TEST_F(DemoWorld, EachPassLeavesNoGLError)
{
    makeDemo();
    const auto effects = effectTable();
    for (int effect = 0; effect < kEffectCount; ++effect) {
        SCOPED_TRACE("effect " + std::to_string(effect));
        ParameterMap params{{"p_time", 0.5f}};
        // A light index of -1 asks the effect for the camera pass; 0 asks for the shadow pass of
        // the first light.
        EffectInput input{demo->getGeometryBuffer(), -1, meshes.get(), textures.get(), shaders.get(),
                          &demo->getSceneMap()};
        EffectOutput cameraOutput, shadowOutput;
        demo->getGeometryBuffer()->bindFramebuffer();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        effects[effect](params, input, &cameraOutput);
        EXPECT_NO_GL_ERROR() << "camera pass";
        // Has to stop the test here, since the next line dereferences the scene.
        ASSERT_NE(cameraOutput.scene, nullptr);
        // A copy, so that calling the effect again for the shadow pass cannot change the camera
        // that the shading pass gets.
        Camera camera = cameraOutput.scene->camera;

        input.target = demo->getShadowBuffer();
        input.lightIndex = 0;
        demo->getShadowBuffer()->bindFramebuffer();
        glClear(GL_DEPTH_BUFFER_BIT);
        // The viewport belongs to the GL context and not to the framebuffer, so it is set for the
        // shadow map here and must be put back to the screen size before shading.
        glViewport(0, 0, 1024, 1024);
        effects[effect](params, input, &shadowOutput);
        EXPECT_NO_GL_ERROR() << "shadow pass";
        glViewport(0, 0, kTestWidth, kTestHeight);

        demo->shadingPass(&camera, cameraOutput.lights, params, demo->getShadowBuffer(),
                          &shadowOutput.lightTransform);
        EXPECT_NO_GL_ERROR() << "shading pass";
        // Only effects 1 and 2 hand back a step to run after shading.
        EXPECT_EQ(cameraOutput.postShading != nullptr, effect == 1 || effect == 2);
        if (cameraOutput.postShading) {
            // The smoke is drawn as the camera sees it, so the index left at 0 by the shadow pass
            // has to be reset.
            input.lightIndex = -1;
            cameraOutput.postShading(
                params, input, ShadowMapData{&shadowOutput.lightTransform, {demo->getShadowBuffer(), 0}},
                {demo->getGeometryBuffer(), 4});
            EXPECT_NO_GL_ERROR() << "smoke";
        }
        // Comes after shading and smoke because the blur uses the geometry buffer as its scratch
        // target and overwrites what they read from it.
        demo->postProcess(params, demo->getColorBuffer(), demo->getGeometryBuffer(), demo->getBloomBuffer());
        EXPECT_NO_GL_ERROR() << "bloom and final pass";
        demo->drawOverlay(*textures->get("logo"), glm::vec2(1.0f), "overlay", glm::vec2(0.0f));
        EXPECT_NO_GL_ERROR() << "overlay";
    }
}

TEST(EffectIndex, TruncatesAndClamps)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Values just outside the range go to the nearer end: 4.0 gives 3 and -0.5 gives 0. NaN and
    // 1e10, which does not fit an int, give 0, so a huge value does not select the last effect.
    const struct {
        float value;
        int index;
    } cases[] = {{0.0f, 0},  {3.9f, 3}, {-0.5f, 0}, {-1.0f, 0},  {4.0f, 3},
                 {1e10f, 0}, {nan, 0},  {2.0f, 2},  {-1e10f, 0}, {1.99f, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(effectIndexFor(c.value), c.index) << c.value;
}

// Only "pate" is registered: an index that clamps to 0 draws, one that clamps to 3 needs "rooms".
TEST_F(DemoWorld, OutOfRangeEffectsClampToTheEnds)
{
    makeDemo();
    demo->getSceneMap().erase("rooms");
    demo->getSceneMap().erase("matelija");
    for (float value : {-1.0f, 1e10f, std::numeric_limits<float>::quiet_NaN()}) {
        demo->render(0.0f, ParameterMap{{"effect", value}});
        EXPECT_NO_GL_ERROR();
    }
    // Without an "effect" entry the value reads as 0, which draws "pate" too.
    demo->render(0.0f, ParameterMap{});
    // EXPECT_EXIT runs the statement in a child process, so the exit does not end the test
    // program. The text is a regular expression matched against the child's stderr.
    EXPECT_EXIT(demo->render(0.0f, ParameterMap{{"effect", 4.0f}}), ::testing::ExitedWithCode(1),
                "Scene 'rooms' is not in the demo's scene map");
}

TEST_F(DemoWorld, MissingSceneIsFatalAndNamed)
{
    makeDemo();
    demo->getSceneMap().erase("matelija");
    EXPECT_EXIT(demo->render(0.0f, ParameterMap{{"effect", 2.0f}}), ::testing::ExitedWithCode(1),
                "ERROR: Scene 'matelija' is not in the demo's scene map");
}

TEST_F(DemoWorld, MissingNamedInstanceIsFatalAndNamed)
{
    // Both erasures add up: effect 1 stops at '_empty.emit', while effect 3, run with both
    // instances gone, must name '_ukkeli'.
    makeDemo();
    scene()->namedInstances.erase("_empty.emit");
    EXPECT_EXIT(demo->render(0.0f, ParameterMap{{"effect", 1.0f}}), ::testing::ExitedWithCode(1),
                "ERROR: Scene 'rooms' has no instance named '_empty.emit'");
    scene()->namedInstances.erase("_ukkeli");
    EXPECT_EXIT(demo->render(0.0f, ParameterMap{{"effect", 3.0f}}), ::testing::ExitedWithCode(1),
                "ERROR: Scene 'rooms' has no instance named '_ukkeli'");
}

TEST_F(DemoWorld, SceneWithoutLightIsFatalWhereTheLightIsNeeded)
{
    // With false the scenes are built without a light, which effects 0 and 2 cannot do without.
    makeDemo(false);
    EXPECT_EXIT(demo->render(0.0f, ParameterMap{{"effect", 0.0f}}), ::testing::ExitedWithCode(1),
                "ERROR: Scene 'pate' has no lights");
    EXPECT_EXIT(demo->render(0.0f, ParameterMap{{"effect", 2.0f}}), ::testing::ExitedWithCode(1),
                "ERROR: Scene 'matelija' has no lights");
    // The rooms effects light with whatever the scene has.
    demo->render(0.0f, ParameterMap{{"effect", 3.0f}});
    EXPECT_NO_GL_ERROR();
}

TEST_F(DemoWorld, EffectTwoMovesTheLightForTheFrameOnly)
{
    makeDemo();
    const glm::vec3 before = scene()->lights[0].position;
    demo->render(0.0f, ParameterMap{{"effect", 2.0f}, {"light_x", 1.0f}});
    // Compared exactly, so even a rounding residue from moving the light back would fail.
    EXPECT_EQ(scene()->lights[0].position, before);
    // The shadow was cast from the moved light.
    Camera lightCamera;
    // Rebuilds the view from the light's position shifted by light_x = 1. The target is that
    // position plus the light's direction, so the camera looks the way the light shines.
    lightCamera.lookAt(before + glm::vec3(1.0f, 0.0f, 0.0f),
                       before + glm::vec3(1.0f, 0.0f, 0.0f) + scene()->lights[0].direction);
    // These numbers have to equal the ones the shadow pass uses; change them together.
    lightCamera.setPerspective(60.0f, 1024.0f, 1024.0f, 0.1f, 200.0f);
    // The view applies first, then the projection, taking world positions to the light's clip
    // space.
    const glm::mat4 expected = lightCamera.projection * lightCamera.view;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(demo->getLastShadowTransform()[c][r], expected[c][r], 1e-5f);
}
