// Shadow passes: the light camera's transform, which lights get a pass, and
// that the last shadow light's transform is what the shading receives.
#include "demo_world.h"

#include <glm/gtc/matrix_transform.hpp>

#include "demo/shadow_pass.h"

namespace {

void expectMatrixNear(const glm::mat4& actual, const glm::mat4& expected)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(actual[c][r], expected[c][r], 1e-5f) << "column " << c << " row " << r;
}

// The shadow camera as plain GLM builds it: 60 degrees, square, 0.1 to 200.
glm::mat4 expectedTransform(glm::vec3 eye, glm::vec3 target)
{
    return glm::perspectiveFov(glm::radians(60.0f), 1024.0f, 1024.0f, 0.1f, 200.0f) *
        glm::lookAt(eye, target, glm::vec3(0.0f, 1.0f, 0.0f));
}

} // namespace

TEST(ShadowCamera, IsTheLightsPerspectiveTimesItsView)
{
    GLContext gl; // scenes own GL buffers
    Scene scene;
    scene.giveLight(
        new Light(glm::vec3(0, 10, 10), glm::vec3(0, -1, -1), glm::vec3(1), 1.0f, 75.0f, 1.0f, true, true));
    EffectInput input;
    input.lightIndex = 0;
    EffectOutput output;
    setupShadowCamera(input, &scene, &output);
    expectMatrixNear(output.lightTransform, expectedTransform({0, 10, 10}, {0, 9, 9}));
    // The scene's active camera is now the light's.
    EXPECT_EQ(scene.camera.position, glm::vec3(0, 10, 10));
    expectMatrixNear(scene.camera.projection * scene.camera.view, output.lightTransform);
}

TEST(ShadowCamera, DoesNothingInTheCameraPass)
{
    GLContext gl; // scenes own GL buffers
    Scene scene;
    scene.giveLight(
        new Light(glm::vec3(0, 10, 10), glm::vec3(0, -1, -1), glm::vec3(1), 1.0f, 75.0f, 1.0f, true, true));
    const glm::mat4 viewBefore = scene.camera.view;
    EffectInput input; // lightIndex -1
    EffectOutput output;
    setupShadowCamera(input, &scene, &output);
    expectMatrixNear(output.lightTransform, glm::mat4(1.0f));
    expectMatrixNear(scene.camera.view, viewBefore);
}

TEST(ShadowCamera, UsesTheSceneLightOfTheGivenIndex)
{
    GLContext gl; // scenes own GL buffers
    Scene scene;
    scene.giveLight(
        new Light(glm::vec3(5, 5, 5), glm::vec3(-1, -1, -1), glm::vec3(1), 1.0f, 75.0f, 1.0f, false, true));
    scene.giveLight(
        new Light(glm::vec3(0, 8, 4), glm::vec3(0, -2, -1), glm::vec3(1), 1.0f, 75.0f, 1.0f, true, true));
    EffectInput input;
    input.lightIndex = 1;
    EffectOutput output;
    setupShadowCamera(input, &scene, &output);
    expectMatrixNear(output.lightTransform, expectedTransform({0, 8, 4}, {0, 6, 3}));
    input.lightIndex = 2;
    EXPECT_EXIT(setupShadowCamera(input, &scene, &output), ::testing::ExitedWithCode(1),
                "Shadow pass for light 2, but the scene has 2 lights");
}

TEST(ShadowCamera, OnlyEnabledShadowLightsCast)
{
    const struct {
        bool enabled, shadow, casts;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}, {false, false, false}};
    for (const auto& c : cases) {
        Light light(glm::vec3(0), glm::vec3(0, -1, 0), glm::vec3(1), 1.0f, 1.0f, 1.0f, c.shadow, c.enabled);
        EXPECT_EQ(castsShadow(light), c.casts) << c.enabled << c.shadow;
    }
}

// A frame's shadow passes, seen through what the shading pass received.
TEST_F(DemoWorld, FrameRunsOnePassPerEnabledShadowLight)
{
    makeDemo();
    Light& first = scene()->lights[0];
    first.position = glm::vec3(0, 10, 10);
    first.direction = glm::vec3(0, -1, -1);
    for (int effect : {1, 2, 3}) {
        demo->render(0.0f, ParameterMap{{"effect", static_cast<float>(effect)}});
        EXPECT_EQ(demo->getLastShadowPassCount(), 1);
        expectMatrixNear(demo->getLastShadowTransform(), expectedTransform({0, 10, 10}, {0, 9, 9}));
    }

    // Two shadow lights: both passes run, the second one's transform remains.
    scene()->giveLight(
        new Light(glm::vec3(-6, 7, 2), glm::vec3(6, -7, -2), glm::vec3(1), 4.0f, 75.0f, 1.0f, true, true));
    demo->render(0.0f, ParameterMap{{"effect", 3.0f}});
    EXPECT_EQ(demo->getLastShadowPassCount(), 2);
    expectMatrixNear(demo->getLastShadowTransform(), expectedTransform({-6, 7, 2}, {0, 0, 0}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Disabled shadow lights cast nothing: no pass, identity transform.
    for (Light& light : scene()->lights)
        light.enabled = false;
    demo->render(0.0f, ParameterMap{{"effect", 3.0f}});
    EXPECT_EQ(demo->getLastShadowPassCount(), 0);
    expectMatrixNear(demo->getLastShadowTransform(), glm::mat4(1.0f));
}

// Effect 0 places the shadow camera at the offset light but keeps the scene's light.
TEST_F(DemoWorld, PateShadowSeesTheOffsetLightOnly)
{
    makeDemo();
    Light& first = scene()->lights[0];
    first.position = glm::vec3(0, 10, 10);
    first.direction = glm::vec3(0, -1, -1);
    demo->render(0.0f, ParameterMap{{"effect", 0.0f}, {"light_x", 5.0f}});
    EXPECT_EQ(demo->getLastShadowPassCount(), 1);
    expectMatrixNear(demo->getLastShadowTransform(), expectedTransform({5, 10, 10}, {5, 9, 9}));
    EXPECT_EQ(scene()->lights[0].position, glm::vec3(0, 10, 10));
}
