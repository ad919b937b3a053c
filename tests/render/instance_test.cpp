// Instance transformations: translate * rotate * scale, the Euler form, copies.
#include "render/instance.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "render/material.h"

namespace {

// The point gets w = 1 so that the matrix's translation column takes part; with w = 0 only
// rotation and scale would show. Dropping the resulting w without dividing is fine for matrices
// built from translate, rotate and scale, which keep it at 1.
glm::vec3 apply(const glm::mat4& m, glm::vec3 p)
{
    return glm::vec3(m * glm::vec4(p, 1.0f));
}

TEST(InstanceTest, ScalesThenRotatesThenMoves)
{
    Material material("stone", nullptr, nullptr, nullptr, 1, 1, glm::vec3(1));
    // The glm::quat constructor takes w first, so (1, 0, 0, 0) is no rotation.
    Instance instance(nullptr, &material, {1, 2, 3}, {2, 2, 2}, glm::quat(1, 0, 0, 0));
    EXPECT_EQ(apply(*instance.getRenderTransformation(), {0, 0, 0}), glm::vec3(1, 2, 3));
    // Scaled first, (1, 0, 0) becomes (2, 0, 0) and then moves to (3, 2, 3). Moving before scaling
    // would give (4, 4, 6).
    EXPECT_EQ(apply(*instance.getRenderTransformation(), {1, 0, 0}), glm::vec3(3, 2, 3));
    EXPECT_EQ(instance.materialName, "stone");
    EXPECT_EQ(instance.getRenderMaterial(), &material);
    EXPECT_TRUE(instance.isVisible());

    // A quarter turn about z: (1, 0, 0) scaled to (2, 0, 0), turned to (0, 2, 0), moved.
    instance.setOrientation(glm::angleAxis(1.5707964f, glm::vec3(0, 0, 1)));
    // Read from the field rather than through a getter, so the setter itself must have refreshed
    // the matrix.
    const glm::vec3 moved = apply(instance.transformation, {1, 0, 0});
    EXPECT_NEAR(moved.x, 1, 1e-5f);
    EXPECT_NEAR(moved.y, 4, 1e-5f);
    EXPECT_NEAR(moved.z, 3, 1e-5f);
    instance.setPosition({0, 0, 0});
    instance.setScale({1, 1, 1});
    // With no offset and unit scale the product reduces to the rotation alone, hence the exact
    // comparison.
    EXPECT_EQ(*instance.getTransformation(), glm::mat4_cast(instance.getOrientation()));
}

TEST(InstanceTest, DefaultPlacementAndTwoArgumentForm)
{
    Instance instance(nullptr, nullptr);
    EXPECT_EQ(instance.position, glm::vec3(0));
    EXPECT_EQ(instance.scale, glm::vec3(1));
    EXPECT_EQ(instance.orientation, glm::quat(1, 0, 0, 0));
    EXPECT_EQ(instance.transformation, glm::mat4(1.0f));
    EXPECT_EQ(instance.materialName, "");
    instance.render(); // no mesh: nothing to draw, no crash
}

TEST(InstanceTest, EulerFormFollowsTheEngineRule)
{
    // An x angle of a quarter turn cancels the quarter turn the rule subtracts from e.x, which
    // leaves the identity.
    Instance level(nullptr, nullptr, {0, 0, 0}, {1, 1, 1}, glm::vec3(1.5707964f, 0, 0));
    EXPECT_NEAR(level.orientation.w, 1, 1e-6f);
    EXPECT_NEAR(level.orientation.x, 0, 1e-6f);
    EXPECT_NEAR(level.orientation.y, 0, 1e-6f);
    EXPECT_NEAR(level.orientation.z, 0, 1e-6f);

    // Roll is +e.y for instances: the rotation equals the rule's matrix.
    const glm::vec3 e(0.4f, 0.9f, -0.3f);
    Instance turned(nullptr, nullptr, {0, 0, 0}, {1, 1, 1}, e);
    const glm::mat4 expected = glm::rotate(glm::mat4(1.0f), e.z, {0, 1, 0}) *
        glm::rotate(glm::mat4(1.0f), e.x - 1.5707964f, {1, 0, 0}) *
        glm::rotate(glm::mat4(1.0f), e.y, {0, 0, 1});
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(turned.transformation[c][r], expected[c][r], 1e-5f) << c << "," << r;
}

TEST(InstanceTest, UnnormalisedOrientationIsUsedUnchanged)
{
    // The wobble quaternion (w 1, x sin(a)/2, y 0, z cos(a)/2) has length > 1.
    const glm::quat wobble(1.0f, 0.5f * std::sin(0.7f), 0.0f, 0.5f * std::cos(0.7f));
    // The squared length is 1 + 0.25 = 1.25. mat4_cast assumes unit length, so normalising
    // anywhere on the way would change the matrix, which the last check rules out.
    Instance instance(nullptr, nullptr, {1, 0, 0}, {1, 1, 1}, wobble);
    EXPECT_EQ(instance.getOrientation(), wobble);
    EXPECT_EQ(instance.transformation, glm::translate(glm::mat4(1.0f), {1, 0, 0}) * glm::mat4_cast(wobble));
    EXPECT_NE(instance.transformation,
              glm::translate(glm::mat4(1.0f), {1, 0, 0}) * glm::mat4_cast(glm::normalize(wobble)));
}

TEST(InstanceTest, CopiesKeepPlacementAndRecomputeTheTransformation)
{
    Material material("stone", nullptr, nullptr, nullptr, 1, 1, glm::vec3(1));
    Instance original(nullptr, &material, {1, 2, 3}, {2, 2, 2}, glm::quat(1, 0, 0, 0));
    // A copy that took the matrix over would send every point to the origin; (3, 2, 3) can only
    // come from position, orientation and scale.
    original.transformation = glm::mat4(0.0f); // stale on purpose
    Instance copy(original);
    EXPECT_EQ(copy.material, &material);
    EXPECT_EQ(copy.materialName, "stone");
    EXPECT_EQ(apply(copy.transformation, {1, 0, 0}), glm::vec3(3, 2, 3));
    Instance assigned(nullptr, nullptr);
    assigned = original;
    EXPECT_EQ(assigned.transformation, copy.transformation);
    EXPECT_TRUE(assigned.isVisible());
}

} // namespace
