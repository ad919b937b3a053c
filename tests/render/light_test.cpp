// Light values: the three constructors and the space-node slots of a light.
#include "render/light.h"

#include <gtest/gtest.h>

namespace {

TEST(LightTest, Constructors)
{
    const Light off;
    EXPECT_EQ(off.position, glm::vec3(0));
    EXPECT_EQ(off.intensity, glm::vec3(0));
    EXPECT_EQ(off.direction, glm::vec3(0, 0, 1));
    EXPECT_EQ(off.falloff, 0.5f);
    EXPECT_FALSE(off.enabled);
    EXPECT_FALSE(off.shadow);

    // The second argument is the intensity itself, with no energy factor, and shadow stays false
    // because this form has no argument for it.
    const Light plain({1, 2, 3}, {0.5f, 0.25f, 2}, {0, -1, 0}, 7, true);
    EXPECT_EQ(plain.position, glm::vec3(1, 2, 3));
    EXPECT_EQ(plain.intensity, glm::vec3(0.5f, 0.25f, 2));
    EXPECT_EQ(plain.direction, glm::vec3(0, -1, 0));
    EXPECT_EQ(plain.falloff, 7);
    EXPECT_TRUE(plain.enabled);
    EXPECT_FALSE(plain.shadow);

    // Note the order: direction before colour; intensity = colour * energy.
    const Light full({1, 2, 3}, {0, 0, -1}, {1, 0.5f, 0.25f}, 4, 75, 30, true, false);
    EXPECT_EQ(full.position, glm::vec3(1, 2, 3));
    EXPECT_EQ(full.direction, glm::vec3(0, 0, -1));
    EXPECT_EQ(full.intensity, glm::vec3(4, 2, 1));
    EXPECT_EQ(full.falloff, 75);
    // The two trailing flags are shadow, then enabled. They are given opposite values so that
    // swapping them fails.
    EXPECT_TRUE(full.shadow);
    EXPECT_FALSE(full.enabled);
    EXPECT_EQ(full.transformation, glm::mat4(1.0f));
}

TEST(LightTest, SpaceNodeSlots)
{
    Light light;
    ISpaceNode& node = light;
    node.setPosition({4, 5, 6});
    node.setScale({2, 2, 2});
    node.setOrientation(glm::quat(0, 1, 0, 0));
    EXPECT_EQ(node.getPosition(), glm::vec3(4, 5, 6));
    // The scale passed in above is dropped: a light reports 1 whatever was set.
    EXPECT_EQ(node.getScale(), glm::vec3(1));
    // The matrix stays the identity even after setPosition, so code placing a light must read
    // getPosition.
    EXPECT_EQ(*node.getTransformation(), glm::mat4(1.0f));
    // Setting an orientation returns normally, but reading it ends the process with code 1.
    // EXPECT_EXIT runs the call in a child process, so the test itself survives.
    EXPECT_EXIT(node.getOrientation(), ::testing::ExitedWithCode(1), "Light orientation not implemented");
}

} // namespace
