// The shading pass and the bloom touch fewer pixels than one full-screen draw
// per step would (depth-tested halves, attachment 0 alone, passes that would
// change nothing skipped) and must give exactly what those plain draws give.
#include "demo_world.h"

#include <algorithm>

#include "demo/effects.h"

namespace {

// RGB floats of attachment 0 of a framebuffer, bottom row first.
std::vector<float> readColour(GLuint framebuffer)
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    std::vector<float> pixels(kTestWidth * kTestHeight * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kTestWidth, kTestHeight, GL_RGB, GL_FLOAT, pixels.data());
    return pixels;
}

std::vector<float> readDepth(GLuint framebuffer)
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    std::vector<float> depth(kTestWidth * kTestHeight);
    glReadPixels(0, 0, kTestWidth, kTestHeight, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    return depth;
}

// Pixels whose colour differs, so that a failure says how much is wrong.
size_t differingPixels(const std::vector<float>& a, const std::vector<float>& b)
{
    size_t count = 0;
    for (size_t i = 0; i < a.size(); i += 3)
        if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2])
            ++count;
    return count;
}

class PassTargets : public DemoWorld {
protected:
    // Camera and shadow pass of `effect` into the demo's targets, as a frame runs them.
    void drawGeometry(int effect, ParameterMap& params)
    {
        const auto effects = effectTable();
        EffectInput input{demo->getGeometryBuffer(), -1, meshes.get(), textures.get(), shaders.get(),
                          &demo->getSceneMap()};
        cameraOutput = EffectOutput();
        shadowOutput = EffectOutput();
        glEnable(GL_DEPTH_TEST);
        demo->getGeometryBuffer()->bindFramebuffer();
        glViewport(0, 0, kTestWidth, kTestHeight);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        effects[effect](params, input, &cameraOutput);
        camera = cameraOutput.scene->camera;
        input.target = demo->getShadowBuffer();
        input.lightIndex = 0;
        demo->getShadowBuffer()->bind();
        glClear(GL_DEPTH_BUFFER_BIT);
        effects[effect](params, input, &shadowOutput);
        glViewport(0, 0, kTestWidth, kTestHeight);
    }

    void shade(ParameterMap& params)
    {
        demo->shadingPass(&camera, cameraOutput.lights, params, demo->getShadowBuffer(),
                          &shadowOutput.lightTransform);
    }

    // The blur as eight plain full-screen draws into the scratch target's four
    // attachments, after clearing them all; depth testing as the caller left it.
    void plainBloom(ParameterMap& params)
    {
        FBO* scratch = demo->getGeometryBuffer();
        FBO* bloom = demo->getBloomBuffer();
        glBindFramebuffer(GL_FRAMEBUFFER, scratch->framebufferId());
        glClear(GL_COLOR_BUFFER_BIT);
        Shader* shader = shaders->get("bloom");
        shader->use();
        shader->setParameters(params);
        for (int i = 0; i < 4; ++i) {
            glBindFramebuffer(GL_FRAMEBUFFER, scratch->framebufferId());
            shader->setFloat(shader->getUniformLocation("use_vertical_bloom"), 0.0f);
            (i == 0 ? demo->getColorBuffer() : bloom)->bindTexture(0, GL_TEXTURE0);
            shader->setSampler("colorbuffer", 0);
            meshes->get("quad")->draw(GL_TRIANGLES);
            glBindFramebuffer(GL_FRAMEBUFFER, bloom->framebufferId());
            shader->setFloat(shader->getUniformLocation("use_vertical_bloom"), 1.0f);
            scratch->bindTexture(0, GL_TEXTURE0);
            meshes->get("quad")->draw(GL_TRIANGLES);
        }
    }

    // The shading program over every pixel, untested, with the inputs the pass
    // left bound: what the pass drew before it was split.
    std::vector<float> plainShading()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, demo->getColorBuffer()->framebufferId());
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        shaders->get("shading")->use();
        meshes->get("quad")->draw(GL_TRIANGLES);
        return readColour(demo->getColorBuffer()->framebufferId());
    }

    EffectOutput cameraOutput, shadowOutput;
    Camera camera;
};

} // namespace

TEST_F(PassTargets, ShadingLightsSurfacesAndGradesTheBackgroundAsOneFullScreenDraw)
{
    makeDemo();
    ParameterMap params{{"p_time", 2.0f}};
    // Effect 0 draws the sky behind the scene: both halves of the pass have pixels.
    drawGeometry(0, params);
    const std::vector<float> depth = readDepth(demo->getGeometryBuffer()->framebufferId());
    const size_t background = std::count(depth.begin(), depth.end(), 1.0f);
    ASSERT_GT(background, depth.size() / 10);
    ASSERT_LT(background, depth.size() * 9 / 10);

    shade(params);
    EXPECT_NO_GL_ERROR();
    GLint depthFunction = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
    EXPECT_EQ(depthFunction, GL_LESS);
    const std::vector<float> split = readColour(demo->getColorBuffer()->framebufferId());
    EXPECT_EQ(differingPixels(split, plainShading()), 0u);
}

TEST_F(PassTargets, ShadingUsesThisFramesDepth)
{
    makeDemo();
    ParameterMap params{{"p_time", 2.0f}};
    // Depth left from a frame whose camera pass drew nothing: background everywhere...
    glBindFramebuffer(GL_FRAMEBUFFER, demo->getShadingTarget()->framebufferId());
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    // ...must not keep this frame's surfaces unlit.
    drawGeometry(0, params);
    shade(params);
    const std::vector<float> split = readColour(demo->getColorBuffer()->framebufferId());
    EXPECT_EQ(differingPixels(split, plainShading()), 0u);
}

class WithoutBackgroundShader : public PassTargets {
protected:
    void SetUp() override
    {
        shaderFileLeftOut = "background.glsl";
        PassTargets::SetUp();
    }
};

TEST_F(WithoutBackgroundShader, ShadingDrawsOneQuadOverEveryPixel)
{
    makeDemo();
    ParameterMap params{{"p_time", 2.0f}};
    drawGeometry(0, params);
    shade(params);
    EXPECT_NO_GL_ERROR();
    const std::vector<float> shaded = readColour(demo->getColorBuffer()->framebufferId());
    EXPECT_EQ(differingPixels(shaded, plainShading()), 0u);
}

TEST_F(PassTargets, BloomGivesWhatEightPlainPassesGive)
{
    makeDemo();
    ParameterMap params{{"p_time", 2.0f}};
    // Depth testing off (no smoke ran), then on as the smoke leaves it, with the
    // scene's depth in the scratch target: there the later passes change nothing.
    for (const bool depthTested : {false, true}) {
        SCOPED_TRACE(depthTested ? "depth tested" : "no depth test");
        std::vector<float> bloomed[2];
        for (int run = 0; run < 2; ++run) {
            drawGeometry(2, params);
            shade(params);
            if (depthTested)
                glEnable(GL_DEPTH_TEST);
            else
                glDisable(GL_DEPTH_TEST);
            if (run == 0)
                demo->postProcess(params, demo->getColorBuffer(), demo->getGeometryBuffer(),
                                  demo->getBloomBuffer());
            else
                plainBloom(params);
            EXPECT_NO_GL_ERROR();
            bloomed[run] = readColour(demo->getBloomBuffer()->framebufferId());
        }
        EXPECT_EQ(differingPixels(bloomed[0], bloomed[1]), 0u);
    }
}

TEST_F(PassTargets, BloomLeavesTheGeometryBufferDrawingToAllItsAttachments)
{
    makeDemo();
    ParameterMap params{{"effect", 1.0f}, {"p_time", 2.0f}};
    demo->render(0.0f, params);
    glBindFramebuffer(GL_FRAMEBUFFER, demo->getGeometryBuffer()->framebufferId());
    for (int i = 0; i < 4; ++i) {
        GLint buffer = 0;
        glGetIntegerv(GL_DRAW_BUFFER0 + i, &buffer);
        EXPECT_EQ(buffer, static_cast<GLint>(GL_COLOR_ATTACHMENT0 + i)) << i;
    }
    GLint depthFunction = 0;
    GLboolean depthWrites = GL_FALSE;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_EQ(depthFunction, GL_LESS);
    EXPECT_EQ(depthWrites, GL_TRUE);
}
