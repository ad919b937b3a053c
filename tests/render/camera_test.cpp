// Camera matrices and the Euler-angle rule shared by cameras and instances.
#include "render/camera.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

#include "render/space_node.h"

namespace {

// Checks Camera's matrices and eulerRotation against matrices built independently from single GLM
// rotations, written-out projection elements or GLM's own functions. ruleRotation is the reference
// for the Euler order, and the Euler camera tests use it again with the roll negated. Comparisons
// allow a small tolerance, except where the result should be exactly the identity, a stored input
// or an untouched matrix. The last test checks that bad fields of view and picture sizes end the
// process with status 1.
constexpr float kEps = 1e-5f;

void expectNear(const glm::mat4& actual, const glm::mat4& expected, float eps = kEps)
{
    // GLM indexes columns first, so [c][r] is column c, row r.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(actual[c][r], expected[c][r], eps) << "element [" << c << "][" << r << "]";
}

void expectNear(const glm::vec3& actual, const glm::vec3& expected, float eps = kEps)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], eps) << "component " << i;
}

glm::mat4 rotation(float angle, glm::vec3 axis)
{
    return glm::rotate(glm::mat4(1.0f), angle, axis);
}

// Ry(e.z) * Rx(e.x - quarter turn) * Rz(roll), written out from single rotations.
glm::mat4 ruleRotation(glm::vec3 e, float roll)
{
    // The rightmost factor acts first: roll, then pitch, then yaw. e.y is not read here; the
    // caller passes the roll, because cameras use it with the opposite sign.
    return rotation(e.z, {0, 1, 0}) * rotation(e.x - 1.5707964f, {1, 0, 0}) * rotation(roll, {0, 0, 1});
}

TEST(EulerRule, YawIsZPitchIsXLessAQuarterTurnRollIsGiven)
{
    // The last case sets three different angles at once, which a wrong order of the rotations
    // would not survive.
    const glm::vec3 cases[] = {{1.5707964f, 0, 0},    {0, 0, 0},          {0.3f, 0, 0}, {1.5707964f, 0, 0.8f},
                               {1.5707964f, 0.6f, 0}, {0.4f, -1.1f, 2.5f}};
    for (const glm::vec3& e : cases) {
        SCOPED_TRACE(::testing::Message() << "angles " << e.x << " " << e.y << " " << e.z);
        expectNear(eulerRotation(e, e.y), ruleRotation(e, e.y));
        // The same angles with the opposite roll show that the roll comes from the second argument
        // and not from e.y.
        expectNear(eulerRotation(e, -e.y), ruleRotation(e, -e.y));
    }
    // A quarter turn of pitch cancels: looking along -z is the rest position.
    EXPECT_EQ(eulerRotation({1.5707964f, 0, 0}, 0), glm::mat4(1.0f));
    // Zero angles look straight down: -z is turned onto -y.
    expectNear(glm::vec3(eulerRotation({0, 0, 0}, 0) * glm::vec4(0, 0, -1, 0)), {0, -1, 0});
}

TEST(CameraTest, DefaultLooksDownMinusZWithIdentityMatrices)
{
    Camera camera;
    EXPECT_EQ(camera.position, glm::vec3(0));
    EXPECT_EQ(camera.direction, glm::vec3(0, 0, -1));
    EXPECT_EQ(camera.view, glm::mat4(1.0f));
    EXPECT_EQ(camera.inverseView, glm::mat4(1.0f));
    EXPECT_EQ(camera.projection, glm::mat4(1.0f));
    EXPECT_EQ(camera.inverseProjection, glm::mat4(1.0f));
    EXPECT_FLOAT_EQ(camera.aspect(), 1.0f);
}

TEST(CameraTest, SetPerspectiveElements)
{
    struct Case {
        float fov, width, height, near, far;
    };
    for (const Case& c :
         {Case{60, 1024, 1024, 0.1f, 200}, Case{90, 1280, 720, 1, 10}, Case{35, 640, 480, 0.5f, 50}}) {
        SCOPED_TRACE(::testing::Message() << "fov " << c.fov);
        Camera camera;
        camera.setPerspective(c.fov, c.width, c.height, c.near, c.far);
        // setPerspective takes degrees, and the constructors radians: 60 degrees becomes a half
        // angle of about 0.5236 radians.
        const float half = c.fov * 0.017453292f / 2;
        // The cotangent of the half angle: 1 for a field of view of 90 degrees, about 1.732 for
        // 60.
        const float h = std::cos(half) / std::sin(half);
        glm::mat4 expected(0.0f);
        // Narrowed by the aspect ratio: 90 degrees at 1280 x 720 gives 1 * 720 / 1280 = 0.5625.
        expected[0][0] = h * c.height / c.width;
        expected[1][1] = h;
        expected[2][2] = -(c.far + c.near) / (c.far - c.near);
        expected[2][3] = -1;
        // With near 1 and far 10 the two depth terms are -11/9 and -20/9. After division by w,
        // which is -z, a point at z = -1 lands on -1 and one at z = -10 on 1.
        expected[3][2] = -(2 * c.far * c.near) / (c.far - c.near);
        expectNear(camera.projection, expected);
        // A wider tolerance, as the product adds up the rounding of both matrices.
        expectNear(camera.projection * camera.inverseProjection, glm::mat4(1.0f), 1e-4f);
        EXPECT_EQ(camera.nearPlane, c.near);
        EXPECT_EQ(camera.farPlane, c.far);
        EXPECT_FLOAT_EQ(camera.aspect(), c.width / c.height);
        EXPECT_EQ(camera.view, glm::mat4(1.0f)); // untouched
    }
}

TEST(CameraTest, EulerCameraAtPitchZeroLooksDownMinusZ)
{
    // A quarter turn in x is cancelled by the rule's own quarter turn, so the view must be exactly
    // the identity.
    Camera camera(glm::vec3(0), glm::vec3(1.5707964f, 0, 0), 1.0f, 0.1f, 100.0f);
    EXPECT_EQ(camera.view, glm::mat4(1.0f));
    EXPECT_EQ(camera.inverseView, glm::mat4(1.0f));
    expectNear(camera.direction, {0, 0, -1});
    // fov is the full vertical angle in radians, always for a 1280 x 720 picture.
    expectNear(camera.projection, glm::perspectiveFov(1.0f, 1280.0f, 720.0f, 0.1f, 100.0f));
    EXPECT_FLOAT_EQ(camera.aspect(), 1280.0f / 720.0f);
}

TEST(CameraTest, EulerCameraPlacesTheEyeAndNegatesRoll)
{
    const glm::vec3 position(1, 2, 3);
    const glm::vec3 angles(1.2f, 0.4f, 0.7f);
    Camera camera(position, angles, 0.8f, 0.5f, 50.0f);
    const glm::mat4 r = ruleRotation(angles, -angles.y);
    // Read from right to left: the eye is moved to the origin, then the camera's rotation is
    // undone.
    expectNear(camera.view, glm::inverse(r) * glm::translate(glm::mat4(1.0f), -position));
    expectNear(camera.inverseView, glm::inverse(camera.view));
    // The third column is the camera's own z axis in the world; it looks along the negative of it.
    expectNear(camera.direction, -glm::vec3(r[2]));
    expectNear(glm::vec3(camera.view * glm::vec4(position, 1)), {0, 0, 0});
    EXPECT_EQ(camera.position, position);
}

TEST(CameraTest, QuaternionCameraUsesPositionAndOrientation)
{
    const glm::vec3 position(4, 5, 6);
    const glm::quat quarterTurnY = glm::angleAxis(1.5707964f, glm::vec3(0, 1, 0));
    Camera camera(position, quarterTurnY, 1.0f, 0.1f, 100.0f);
    EXPECT_EQ(camera.position, position);
    expectNear(camera.direction, {-1, 0, 0});
    expectNear(glm::vec3(camera.view * glm::vec4(position, 1)), {0, 0, 0});
    // The quarter turn about y takes -z to -x, so a point two units along -x lies two units
    // straight ahead.
    expectNear(glm::vec3(camera.view * glm::vec4(position + glm::vec3(-2, 0, 0), 1)), {0, 0, -2});
    expectNear(camera.inverseView * camera.view, glm::mat4(1.0f));
    expectNear(camera.projection, glm::perspectiveFov(1.0f, 1280.0f, 720.0f, 0.1f, 100.0f));
}

TEST(CameraTest, LookAtSetsViewPositionAndNormalisedDirection)
{
    Camera camera;
    camera.setPerspective(60, 1024, 1024, 0.1f, 200);
    // Kept to show that lookAt leaves the projection as it was.
    const glm::mat4 projection = camera.projection;
    camera.lookAt({0, 10, 10}, {0, 9, 9});
    expectNear(camera.view, glm::lookAt(glm::vec3(0, 10, 10), glm::vec3(0, 9, 9), glm::vec3(0, 1, 0)));
    expectNear(camera.inverseView, glm::inverse(camera.view));
    EXPECT_EQ(camera.position, glm::vec3(0, 10, 10));
    expectNear(camera.direction, glm::normalize(glm::vec3(0, -1, -1)));
    // The target lies straight ahead, on the eye's -z axis.
    const glm::vec3 target = glm::vec3(camera.view * glm::vec4(0, 9, 9, 1));
    // The target is one unit away in both y and z, so its distance is the square root of 2.
    expectNear(target, {0, 0, -std::sqrt(2.0f)});
    EXPECT_EQ(camera.projection, projection);
}

TEST(CameraDeathTest, FieldOfViewMustBePositive)
{
    EXPECT_EXIT(Camera(glm::vec3(0), glm::vec3(0), 0.0f, 0.1f, 100.0f), ::testing::ExitedWithCode(1),
                "field of view must be greater than 0 radians, got 0");
    EXPECT_EXIT(Camera(glm::vec3(0), glm::quat(1, 0, 0, 0), -1.0f, 0.1f, 100.0f),
                ::testing::ExitedWithCode(1), "field of view must be greater than 0 radians, got -1");
    // NaN makes every ordered comparison false, so a test for "fov <= 0" would let it through; the
    // check has to require that fov > 0 holds. The pattern leaves out the printed value.
    EXPECT_EXIT(Camera(glm::vec3(0), glm::vec3(0), NAN, 0.1f, 100.0f), ::testing::ExitedWithCode(1),
                "field of view must be greater than 0 radians");
    // The limit itself is refused: at 180 degrees the half angle is 90 and its cotangent 0, which
    // would flatten the picture.
    EXPECT_EXIT(Camera().setPerspective(180, 1280, 720, 0.1f, 100), ::testing::ExitedWithCode(1),
                "field of view must be greater than 0 and less than 180 degrees, got 180");
    // The projection divides by the width, so 0 has to be refused beforehand.
    EXPECT_EXIT(Camera().setPerspective(60, 0, 720, 0.1f, 100), ::testing::ExitedWithCode(1),
                "picture size must be greater than 0, got 0 x 720");
}

} // namespace
