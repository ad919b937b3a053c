// The demo declared in the script, on a real GL context, read back from the
// screen: a shader effect's inputs, a scene effect against the built-in effect
// that draws the same picture, a cross-fade, and feedback from the last frame.
#include "demo_world.h"

#include <array>
#include <cstdlib>

#include "demo/script_demo.h"

namespace {

class ScriptDemoTest : public DemoWorld {
protected:
    void SetUp() override
    {
        DemoWorld::SetUp();
        // The fixtures are shaders of the test's own, next to this file.
        for (const char* name : {"clock", "red", "blue", "accumulate", "spot"})
            shaders->loadFile(std::string("../../tests/demo/fixtures/") + name + ".glsl");
        script = std::make_unique<ScriptDemo>(*window, *song, *assets);
    }

    void TearDown() override
    {
        script.reset();
        DemoWorld::TearDown();
    }

    // The screen's pixel at the centre.
    std::array<int, 3> centre()
    {
        const std::vector<unsigned char> pixels = readScreen();
        const size_t at = (static_cast<size_t>(kTestHeight / 2) * kTestWidth + kTestWidth / 2) * 4;
        return {pixels[at], pixels[at + 1], pixels[at + 2]};
    }

    std::array<int, 3> frame(ParameterMap params)
    {
        script->render(0.0f, std::move(params));
        return centre();
    }

    std::unique_ptr<ScriptDemo> script;
};

void expectNear(const std::array<int, 3>& got, const std::array<int, 3>& want)
{
    for (int c = 0; c < 3; ++c)
        EXPECT_LE(std::abs(got[c] - want[c]), 1) << "channel " << c << ": " << got[c] << " for " << want[c];
}

TEST_F(ScriptDemoTest, ShaderEffectGetsRowResolutionAndParameters)
{
    ASSERT_EQ(script->addShaderEffect("clock", "post 0 overlays 0"), 0);
    // Row = beat x rows per beat; the picture is 128 wide.
    const float beat = 1.5f;
    const float row = beat * static_cast<float>(song->rows_per_beat);
    expectNear(frame({{"p_beat", beat}, {"p_blue", 0.5f}}),
               {static_cast<int>(row / 64.0f * 255.0f + 0.5f), 128, 128});
    expectNear(frame({{"p_beat", 0.0f}, {"p_blue", 0.25f}}), {0, 128, 64});
}

TEST_F(ScriptDemoTest, PostAndBloomAreSwitchesOfTheEffect)
{
    script->addShaderEffect("clock", "post 0");
    script->addShaderEffect("clock", "post 1 bloom 0");
    // Green 0.5 and blue 1.5.
    const auto raw = frame({{"effect", 0.0f}, {"p_blue", 1.5f}});
    const auto composed = frame({{"effect", 1.0f}, {"p_blue", 1.5f}});
    // Without the composite the linear picture is shown as it is, clipped.
    expectNear(raw, {0, 128, 255});
    // The composite tone-maps (blue below white) and gamma-encodes (green above half).
    EXPECT_LT(composed[2], 250);
    EXPECT_GT(composed[1], 140);

    // Bloom spreads a bright spot's light into the dark beside it.
    script->addShaderEffect("spot", "bloom 0");
    script->addShaderEffect("spot", "bloom 1");
    const auto besideSpot = [this](float effect) {
        script->render(0.0f, ParameterMap{{"effect", effect}});
        const std::vector<unsigned char> pixels = readScreen();
        const size_t at = (static_cast<size_t>(kTestHeight / 2) * kTestWidth + kTestWidth / 2 + 16) * 4;
        return pixels[at] + pixels[at + 1] + pixels[at + 2];
    };
    const int dark = besideSpot(2.0f);
    const int glowing = besideSpot(3.0f);
    EXPECT_LT(dark, 10);
    EXPECT_GT(glowing, dark + 20);
}

TEST_F(ScriptDemoTest, SceneEffectDrawsWhatTheBuiltInEffectDraws)
{
    makeDemo();
    script->getSceneMap()["matelija"] = scene();
    // The built-in effect 2, declared: its sky, its smoke, its colour lookup.
    script->addSceneEffect("matelija", "sky_direction {-1 0 0} sky_color {1 0.33597749 0.11707562} "
                                       "sky_dark {0.01 0.01 0.01} smoke 8 lut colorlut_saturate");
    const ParameterMap params{{"p_time", 1.25f}, {"cam_in", 1.0f}, {"light_x", 0.5f}, {"camy", 0.3f}};
    ParameterMap builtIn = params;
    builtIn["effect"] = 2.0f;
    // The built-in demo's first frame of this effect is still black: compare the second.
    demo->render(0.0f, builtIn);
    demo->render(0.0f, builtIn);
    const std::vector<unsigned char> expected = readScreen();
    script->render(0.0f, params);
    script->render(0.0f, params);
    const std::vector<unsigned char> got = readScreen();
    ASSERT_EQ(got.size(), expected.size());
    size_t differing = 0;
    for (size_t i = 0; i < got.size(); ++i)
        differing += got[i] != expected[i];
    EXPECT_EQ(differing, 0u);
    // Not a black frame that would match anything black.
    const auto c = centre();
    EXPECT_GT(c[0] + c[1] + c[2], 30);
    // The light is back where the script put it.
    EXPECT_EQ(scene()->lights.front().position, glm::vec3(5.0f, 9.0f, 6.0f));
}

TEST_F(ScriptDemoTest, CrossFadeMixesTwoEffectsOverItsParameter)
{
    script->addShaderEffect("red", "post 0");
    script->addShaderEffect("blue", "post 0");
    script->addCrossFade(0, 1, "mix");
    expectNear(frame({{"effect", 0.0f}, {"mix", 0.0f}}), {255, 0, 0});
    expectNear(frame({{"effect", 0.0f}, {"mix", 0.25f}}), {191, 0, 64});
    expectNear(frame({{"effect", 0.0f}, {"mix", 0.75f}}), {64, 0, 191});
    expectNear(frame({{"effect", 0.0f}, {"mix", 1.0f}}), {0, 0, 255});
    // Only from effect 0: effect 1 itself ignores the parameter.
    expectNear(frame({{"effect", 1.0f}, {"mix", 0.25f}}), {0, 0, 255});
}

TEST_F(ScriptDemoTest, FeedbackReadsTheEffectsLastPicture)
{
    script->addShaderEffect("accumulate", "post 0 feedback 1");
    script->addShaderEffect("red", "post 0");
    expectNear(frame({}), {32, 32, 32});
    expectNear(frame({}), {64, 64, 64});
    // Frames of another effect leave the effect's own pictures alone.
    expectNear(frame({{"effect", 1.0f}}), {255, 0, 0});
    expectNear(frame({}), {96, 96, 96});
}

TEST_F(ScriptDemoTest, NoEffectDeclaredDrawsBlack)
{
    expectNear(frame({{"effect", 3.0f}}), {0, 0, 0});
}

} // namespace
