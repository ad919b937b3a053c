// The GL state cache's texture binds on a real GL context: gathered binds reach
// every unit when applied, side by side units in one call where the GL has
// glBindTextures, and binds of what the GL already holds do not reach it at all.
#include "render/gl_state.h"

#include <gtest/gtest.h>

#include <vector>

#include "render/gl_object.h"
#include "support/gl_context.h"

namespace {

// Counts the texture bind calls that reach the GL by wrapping libepoxy's
// dispatch pointers (resolved first: a wrapped resolver would replace itself).
struct BindCalls {
    static inline int single = 0;  // glBindTexture
    static inline int batched = 0; // glBindTextures
    static inline decltype(epoxy_glBindTexture) realSingle = nullptr;
    static inline decltype(epoxy_glBindTextures) realBatched = nullptr;

    BindCalls()
    {
        glBindTexture(GL_TEXTURE_2D, 0);
        if (multiBind())
            glBindTextures(0, 0, nullptr);
        realSingle = epoxy_glBindTexture;
        realBatched = epoxy_glBindTextures;
        epoxy_glBindTexture = [](GLenum target, GLuint texture) {
            ++single;
            realSingle(target, texture);
        };
        epoxy_glBindTextures = [](GLuint first, GLsizei count, const GLuint* textures) {
            ++batched;
            realBatched(first, count, textures);
        };
        reset();
    }
    ~BindCalls()
    {
        epoxy_glBindTexture = realSingle;
        epoxy_glBindTextures = realBatched;
    }
    void reset() { single = batched = 0; }
    int total() const { return single + batched; }

    static bool multiBind()
    {
        return epoxy_gl_version() >= 44 || epoxy_has_gl_extension("GL_ARB_multi_bind");
    }
};

GLTexture makeTexture(GLenum target)
{
    GLTexture texture = genTexture();
    glBindTexture(target, texture.id());
    glBindTexture(target, 0);
    return texture;
}

GLuint boundOn(int unit, GLenum binding)
{
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(GL_TEXTURE0 + unit);
    GLint bound = 0;
    glGetIntegerv(binding, &bound);
    glActiveTexture(static_cast<GLenum>(active));
    return static_cast<GLuint>(bound);
}

class GLStateTextures : public ::testing::TestWithParam<GLState::TextureBinds> {
protected:
    GLContext gl;
};

TEST_P(GLStateTextures, GatheredBindsReachEveryUnitWhenApplied)
{
    std::vector<GLTexture> flat;
    for (int i = 0; i < 3; ++i)
        flat.push_back(makeTexture(GL_TEXTURE_2D));
    const GLTexture volume = makeTexture(GL_TEXTURE_3D);
    const GLTexture picture = makeTexture(GL_TEXTURE_2D);
    BindCalls calls;
    GLState state(GetParam());

    for (int i = 0; i < 3; ++i)
        state.bindTexture(GL_TEXTURE1 + i, GL_TEXTURE_2D, flat[i].id());
    // Two targets of one unit before a draw: both arrive.
    state.bindTexture(GL_TEXTURE7, GL_TEXTURE_3D, volume.id());
    state.bindTexture(GL_TEXTURE7, GL_TEXTURE_2D, picture.id());
    state.applyTextures();
    EXPECT_NO_GL_ERROR();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(boundOn(1 + i, GL_TEXTURE_BINDING_2D), flat[i].id()) << "unit " << 1 + i;
    EXPECT_EQ(boundOn(7, GL_TEXTURE_BINDING_3D), volume.id());
    EXPECT_EQ(boundOn(7, GL_TEXTURE_BINDING_2D), picture.id());
    if (GetParam() == GLState::TextureBinds::Batched && BindCalls::multiBind()) {
        // Units 1 to 3 in one call, unit 7's two targets in one each.
        EXPECT_EQ(calls.batched, 3);
        EXPECT_EQ(calls.single, 0);
    } else {
        EXPECT_EQ(calls.batched, 0);
        EXPECT_EQ(calls.single, 5);
    }

    // The same binds again: nothing reaches the GL.
    calls.reset();
    for (int i = 0; i < 3; ++i)
        state.bindTexture(GL_TEXTURE1 + i, GL_TEXTURE_2D, flat[i].id());
    state.bindTexture(GL_TEXTURE7, GL_TEXTURE_2D, picture.id());
    state.applyTextures();
    EXPECT_EQ(calls.total(), 0);

    // Changed behind the cache's back: after invalidate() the binds reach the GL again.
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, 0);
    state.invalidate();
    calls.reset();
    state.bindTexture(GL_TEXTURE2, GL_TEXTURE_2D, flat[1].id());
    state.applyTextures();
    EXPECT_EQ(calls.total(), 1);
    EXPECT_EQ(boundOn(2, GL_TEXTURE_BINDING_2D), flat[1].id());
}

TEST_P(GLStateTextures, UnitsPastTheTrackedOnesAreBoundAtOnce)
{
    GLint units = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    if (units <= GLState::kTrackedUnits)
        GTEST_SKIP() << "the GL has only " << units << " texture units";
    const GLTexture texture = makeTexture(GL_TEXTURE_2D);
    GLState state(GetParam());
    state.bindTexture(GL_TEXTURE0 + GLState::kTrackedUnits, GL_TEXTURE_2D, texture.id());
    EXPECT_EQ(boundOn(GLState::kTrackedUnits, GL_TEXTURE_BINDING_2D), texture.id());
}

INSTANTIATE_TEST_SUITE_P(Modes, GLStateTextures,
                         ::testing::Values(GLState::TextureBinds::Batched, GLState::TextureBinds::OneAtATime),
                         [](const auto& info) {
                             return info.param == GLState::TextureBinds::Batched ? "Batched" : "OneAtATime";
                         });

} // namespace
