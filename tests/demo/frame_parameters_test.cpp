// The frame's parameters: a frame sees exactly its own entries plus the names it
// reads (added with 0), each effect's list names what it reads, and a "p_" name
// that a frame reads without the player giving it reaches the shaders as 0.
#include "demo_world.h"

#include <algorithm>
#include <set>

#include "demo/effects.h"
#include "demo/frame_parameters.h"

namespace {

std::set<std::string> names(const ParameterMap& map)
{
    std::set<std::string> keys;
    for (const auto& [name, value] : map)
        keys.insert(name);
    return keys;
}

TEST(FrameParameters, HoldsTheFramesEntriesAndAddsAbsentNamesWithZero)
{
    FrameParameters frame;
    ParameterMap incoming{{"effect", 2.0f}, {"p_time", 1.5f}};
    ParameterMap& map = frame.begin(incoming);
    EXPECT_TRUE(incoming.empty());
    EXPECT_EQ(names(map), (std::set<std::string>{"effect", "p_time"}));
    EXPECT_EQ(frame.read("p_time"), 1.5f);
    EXPECT_EQ(frame.read("cam_num"), 0.0f);
    const char* const more[] = {"camx", "effect"};
    frame.add(more);
    EXPECT_EQ(names(map), (std::set<std::string>{"effect", "p_time", "cam_num", "camx"}));
    EXPECT_EQ(map.at("effect"), 2.0f);
    frame.read("camx") = 4.0f; // a reference into the map
    EXPECT_EQ(map.at("camx"), 4.0f);
    frame.end();
    EXPECT_TRUE(map.empty());
}

TEST(FrameParameters, EachFrameStartsFromItsOwnEntriesOnly)
{
    FrameParameters frame;
    ParameterMap first{{"a", 1.0f}};
    frame.begin(first);
    frame.read("added_in_first") = 7.0f;
    frame.read("a") = 9.0f;
    frame.end();

    // The next frame reuses the added entry for another name and keeps no value.
    ParameterMap second{{"b", 2.0f}};
    ParameterMap& map = frame.begin(second);
    EXPECT_EQ(names(map), (std::set<std::string>{"b"}));
    EXPECT_EQ(frame.read("other"), 0.0f);
    EXPECT_EQ(frame.read("added_in_first"), 0.0f);
    EXPECT_EQ(frame.read("a"), 0.0f);
    EXPECT_EQ(names(map), (std::set<std::string>{"b", "other", "added_in_first", "a"}));
    frame.end();

    ParameterMap empty;
    EXPECT_TRUE(frame.begin(empty).empty());
}

// The frame adds an effect's names before calling it: the list must name what the
// effect reads. Called with an empty map, both passes add exactly the listed names.
TEST_F(DemoWorld, EachEffectsListNamesWhatItReads)
{
    makeDemo();
    const auto effects = effectTable();
    for (int effect = 0; effect < kEffectCount; ++effect) {
        SCOPED_TRACE("effect " + std::to_string(effect));
        ParameterMap params;
        EffectInput input{demo->getGeometryBuffer(), -1, meshes.get(), textures.get(), shaders.get(),
                          &demo->getSceneMap()};
        EffectOutput cameraOutput, shadowOutput;
        effects[effect](params, input, &cameraOutput);
        input.lightIndex = 0;
        effects[effect](params, input, &shadowOutput);
        const auto listed = effectParameters(effect);
        EXPECT_EQ(names(params), std::set<std::string>(listed.begin(), listed.end()));
        EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()).size(), listed.size())
            << "listed twice";
    }
}

// "p_time" as the program "post" holds it after a frame.
float postTime(ShaderMap& shaders)
{
    Shader* post = shaders.get("post");
    const GLint location = post->getUniformLocation("p_time");
    float value = -1.0f;
    glGetUniformfv(post->program->id(), location, &value);
    return value;
}

// Effect 3 reads "p_time", effect 0 does not: a frame without it uploads 0 in the
// first case (the name is added before the passes read the map) and nothing in the second.
TEST_F(DemoWorld, PTimeReachesTheShadersAsZeroOnlyWhenTheEffectReadsIt)
{
    makeDemo();
    ASSERT_NE(shaders->get("post")->getUniformLocation("p_time"), -1);
    demo->render(0.0f, ParameterMap{{"effect", 3.0f}, {"p_time", 7.0f}});
    EXPECT_EQ(postTime(*shaders), 7.0f);
    demo->render(0.0f, ParameterMap{{"effect", 0.0f}});
    EXPECT_EQ(postTime(*shaders), 7.0f);
    demo->render(0.0f, ParameterMap{{"effect", 3.0f}});
    EXPECT_EQ(postTime(*shaders), 0.0f);
    EXPECT_NO_GL_ERROR();
}

} // namespace
