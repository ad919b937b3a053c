// Materials bound to a pipeline on a real GL context, and the material store.
#include "render/material.h"

#include "render/pipeline.h"
#include "scene_fixture.h"

using scene_fixture::SceneGL;

namespace {

class MaterialTest : public SceneGL {
protected:
    // Leaves the queried unit active, so a later texture call that relies on the active unit would
    // act on this one.
    GLuint boundOn(GLenum unit)
    {
        GLint bound = 0;
        glActiveTexture(unit);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        return static_cast<GLuint>(bound);
    }

    float uniform(Shader* s, const char* name)
    {
        // A failed query leaves the value untouched, so a uniform the program lacks reads as -1,
        // which none of the expected values equals.
        float value = -1;
        glGetUniformfv(s->program->id(), s->getUniformLocation(name), &value);
        return value;
    }

    int sampler(Shader* s, const char* name)
    {
        int value = -1;
        glGetUniformiv(s->program->id(), s->getUniformLocation(name), &value);
        return value;
    }
};

TEST_F(MaterialTest, BindSetsShaderBlocksTexturesAndSpecularUniforms)
{
    Shader* lit = shader("lit", scene_fixture::litShader());
    Texture* colour = texture("colour", 255, 0, 0);
    Texture* glow = texture("glow", 0, 0, 255);
    Material material("m", lit, colour, glow, 250, 0.75f, glm::vec3(1));
    Pipeline pipeline;
    // Plain glUniform calls write to the current program, so these tests make the shader current
    // before binding its material.
    lit->use();
    material.bind(pipeline);

    EXPECT_EQ(pipeline.shader, lit);
    EXPECT_NE(pipeline.transformBlockIndex, -1);
    EXPECT_NE(pipeline.lightBlockIndex, -1);
    // Material textures start at unit 8; the colour and the glow texture take one unit each, so 8
    // + 2 = 10 is the next free one.
    EXPECT_EQ(pipeline.nextTextureUnit, 10);
    EXPECT_EQ(boundOn(GL_TEXTURE8), colour->id());
    EXPECT_EQ(boundOn(GL_TEXTURE9), glow->id());
    // A sampler uniform holds the unit's index, 8, not the enum GL_TEXTURE8.
    EXPECT_EQ(sampler(lit, "tex"), 8);
    EXPECT_EQ(sampler(lit, "emitMap"), 9);
    EXPECT_FLOAT_EQ(uniform(lit, "exponent"), 250);
    EXPECT_FLOAT_EQ(uniform(lit, "specularMultiplier"), 0.75f);
    EXPECT_NO_GL_ERROR();
}

TEST_F(MaterialTest, ShaderWithoutEmissionSamplerLeavesTheUnitToTheNextMaterial)
{
    Shader* flat = shader("flat", scene_fixture::flatShader()); // no emitMap, no specular uniforms
    Shader* lit = shader("lit", scene_fixture::litShader());
    Texture* first = texture("first", 255, 0, 0);
    Texture* firstGlow = texture("firstglow", 0, 0, 255);
    Texture* second = texture("second", 0, 255, 0);
    Material a("a", flat, first, firstGlow, 1, 1, glm::vec3(1));
    Material b("b", lit, second, firstGlow, 1, 1, glm::vec3(1));
    Pipeline pipeline;

    flat->use();
    a.bind(pipeline);
    // Only the colour texture advanced the counter, from 8 to 9, as this shader has no sampler for
    // the glow texture.
    EXPECT_EQ(pipeline.nextTextureUnit, 9);
    EXPECT_EQ(boundOn(GL_TEXTURE9), firstGlow->id()); // bound, not consumed
    lit->use();
    b.bind(pipeline);
    // The second colour texture displaces the leftover glow on unit 9 and its own glow goes to
    // unit 10, so the counter ends at 11.
    EXPECT_EQ(boundOn(GL_TEXTURE9), second->id());
    EXPECT_EQ(pipeline.nextTextureUnit, 11);
    EXPECT_NO_GL_ERROR();
}

TEST_F(MaterialTest, NullPartsAreSkippedAndANullShaderIsWarnedOnce)
{
    Shader* lit = shader("lit", scene_fixture::litShader());
    Texture* colour = texture("colour", 255, 0, 0);
    Pipeline pipeline;
    lit->use();
    Material noTextures("bare", lit, nullptr, nullptr, 1, 1, glm::vec3(1));
    noTextures.bind(pipeline);
    EXPECT_EQ(pipeline.nextTextureUnit, 8);
    EXPECT_EQ(pipeline.shader, lit);

    Material noShader("ghost", nullptr, colour, colour, 1, 1, glm::vec3(1));
    ::testing::internal::CaptureStderr();
    // Bound twice to show that the warning comes once per material, not once per bind.
    noShader.bind(pipeline);
    noShader.bind(pipeline);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "WARNING: Material 'ghost' has no shader: nothing bound\n");
    // The pipeline still held the lit shader from the bind above, so a null shader must clear it
    // instead of leaving the old one in place.
    EXPECT_EQ(pipeline.shader, nullptr);
    EXPECT_EQ(pipeline.nextTextureUnit, 8);
    EXPECT_NE(boundOn(GL_TEXTURE8), colour->id());
    EXPECT_NO_GL_ERROR();
}

TEST(MaterialStoreTest, GetOfAMissingNameLeavesAnEmptyEntry)
{
    MaterialStore store;
    EXPECT_FALSE(store.exists("stone"));
    // Looking up a missing name inserts a null entry, after which exists() answers true. Call
    // exists() before get(), and don't take a true answer as proof of a non-null material.
    EXPECT_EQ(store.get("stone"), nullptr);
    EXPECT_TRUE(store.exists("stone"));
}

TEST(MaterialStoreTest, AddingUnderAnExistingNameReplaces)
{
    MaterialStore store;
    auto* first = new Material("first", nullptr, nullptr, nullptr, 1, 1, glm::vec3(1));
    auto* second = new Material("second", nullptr, nullptr, nullptr, 2, 2, glm::vec3(1));
    store.addMaterial("stone", first);
    // Replacing destroys the old material, so without a check for the same pointer the store would
    // be left holding a deleted one.
    store.addMaterial("stone", first); // the same pointer again changes nothing
    EXPECT_EQ(store.get("stone"), first);
    // The store owns what it is given: from here on the pointer in first dangles and must not be
    // used.
    store.addMaterial("stone", second); // destroys first (the sanitizer build checks)
    EXPECT_EQ(store.get("stone"), second);
    EXPECT_TRUE(store.exists("stone"));
}

TEST(MaterialStoreTest, OneMaterialIsNotOwnedUnderTwoNames)
{
    MaterialStore store;
    auto* material = new Material("m", nullptr, nullptr, nullptr, 1, 1, glm::vec3(1));
    store.addMaterial("a", material);
    ::testing::internal::CaptureStderr();
    // Under two names the store would delete the same material twice. It refuses the second name,
    // and the first entry keeps ownership.
    store.addMaterial("b", material);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "WARNING: Material 'm' is already stored as 'a'; not stored again as 'b'\n");
    EXPECT_EQ(store.get("a"), material);
    EXPECT_FALSE(store.exists("b"));
}

} // namespace
