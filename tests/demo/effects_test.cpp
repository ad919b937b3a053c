// The steps the effects share: camera choice, camera and light offsets, wobble.
#include <gtest/gtest.h>

#include <cmath>

#include "demo/effects.h"
#include "render/scene.h"
#include "support/gl_context.h"

namespace {

// The camera looks down -z from `position`. It is allocated with new because the test hands it on
// to giveCamera as a pointer.
Camera* cameraAt(glm::vec3 position)
{
    auto* camera = new Camera();
    camera->lookAt(position, position + glm::vec3(0, 0, -1));
    return camera;
}

} // namespace

TEST(SelectSceneCamera, ClampsTheTruncatedIndex)
{
    GLContext gl; // scenes own GL buffers
    Scene scene;
    // Camera i stands at x = i, so scene.camera.position.x tells which one was chosen.
    for (int i = 0; i < 3; ++i)
        scene.giveCamera(cameraAt(glm::vec3(static_cast<float>(i), 0, 0)));
    // 1.7 truncates to 1, 5.0 lies past the last index and gives 2, and -3.0 gives 0.
    const struct {
        float camNum;
        int index;
    } cases[] = {{1.7f, 1}, {5.0f, 2}, {-3.0f, 0}, {0.0f, 0}, {2.0f, 2}};
    for (const auto& c : cases) {
        ParameterMap params{{"cam_num", c.camNum}};
        EXPECT_EQ(selectSceneCamera(params, &scene), c.index) << c.camNum;
        EXPECT_EQ(scene.camera.position.x, static_cast<float>(c.index));
    }
    ParameterMap empty;
    EXPECT_EQ(selectSceneCamera(empty, &scene), 0);
    EXPECT_EQ(empty.count("cam_num"), 1u); // looked-up names are added with 0
}

TEST(SelectSceneCamera, KeepsTheActiveCameraWithoutCameras)
{
    GLContext gl; // scenes own GL buffers
    Scene scene;
    scene.camera.lookAt(glm::vec3(4, 5, 6), glm::vec3(4, 5, 5));
    ParameterMap params{{"cam_num", 2.0f}};
    // The capture has to start before the call, whose message goes to stderr. With no cameras
    // there is no range to clamp to, so the requested 2 comes back as it is.
    testing::internal::CaptureStderr();
    EXPECT_EQ(selectSceneCamera(params, &scene), 2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Invalid camera index 2.000000 -> 2"),
              std::string::npos);
    EXPECT_EQ(scene.camera.position, glm::vec3(4, 5, 6));
}

TEST(ApplyCameraSync, OffsetsThenMovesAlongTheView)
{
    GLContext gl; // scenes own GL buffers
    Scene scene;
    // From the origin, camx moves the camera to x = 1, then cam_in moves it 2 units along the view
    // direction (0, 0, -1), to z = -2. The names left out count as 0, and the direction must not
    // turn.
    scene.camera.lookAt(glm::vec3(0), glm::vec3(0, 0, -1));
    ParameterMap params{{"camx", 1.0f}, {"cam_in", 2.0f}};
    applyCameraSync(params, &scene);
    EXPECT_NEAR(scene.camera.position.x, 1.0f, 1e-6f);
    EXPECT_NEAR(scene.camera.position.y, 0.0f, 1e-6f);
    EXPECT_NEAR(scene.camera.position.z, -2.0f, 1e-6f);
    EXPECT_NEAR(scene.camera.direction.z, -1.0f, 1e-6f);
}

TEST(ApplyLightSync, MovesOnlyTheFirstLight)
{
    GLContext gl; // scenes own GL buffers
    Scene scene;
    scene.giveLight(new Light(glm::vec3(1, 2, 3), glm::vec3(0), glm::vec3(0, -1, 0), 1.0f, true));
    scene.giveLight(new Light(glm::vec3(7, 7, 7), glm::vec3(0), glm::vec3(0, -1, 0), 1.0f, true));
    // x becomes 1 + 0.5 = 1.5 and z becomes 3 - 3 = 0, while y stays 2 without a "light_y". These
    // values are exact in binary, so the comparison can be too.
    ParameterMap params{{"light_x", 0.5f}, {"light_z", -3.0f}};
    applyLightSync(params, &scene);
    EXPECT_EQ(scene.lights[0].position, glm::vec3(1.5f, 2.0f, 0.0f));
    EXPECT_EQ(scene.lights[1].position, glm::vec3(7, 7, 7));
}

TEST(WobbleOrientation, IsTheUnnormalisedShortestArc)
{
    // The length is sqrt(1 + 1/4), about 1.118, at every angle, because the sine and cosine halves
    // square to 1/4 together. At a = 0 the result is w = 1, z = 0.5; a quarter turn moves that
    // half to x.
    for (float a : {0.0f, 0.4f, 1.5707964f, 3.0f, -2.2f}) {
        const glm::quat q = wobbleOrientation(a);
        EXPECT_NEAR(q.w, 1.0f, 1e-6f) << a;
        EXPECT_NEAR(q.x, std::sin(a) / 2.0f, 1e-6f) << a;
        EXPECT_NEAR(q.y, 0.0f, 1e-6f) << a;
        EXPECT_NEAR(q.z, std::cos(a) / 2.0f, 1e-6f) << a;
    }
}
