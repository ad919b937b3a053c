// The GL object handle: one object per handle, moved rather than copied, deleted
// when the handle goes, and left alone when no context is current any more.
#include "render/gl_object.h"
#include "support/gl_context.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// How to make a live object of each kind (names from glGen* become objects only
// when first bound) and how to ask the GL whether it still exists.
struct TextureKind {
    using Handle = GLTexture;
    static Handle make()
    {
        Handle handle = genTexture();
        glBindTexture(GL_TEXTURE_2D, handle.id());
        glBindTexture(GL_TEXTURE_2D, 0);
        return handle;
    }
    static bool alive(GLuint id) { return glIsTexture(id); }
};

struct FramebufferKind {
    using Handle = GLFramebuffer;
    static Handle make()
    {
        Handle handle = genFramebuffer();
        glBindFramebuffer(GL_FRAMEBUFFER, handle.id());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return handle;
    }
    static bool alive(GLuint id) { return glIsFramebuffer(id); }
};

struct BufferKind {
    using Handle = GLBuffer;
    static Handle make()
    {
        Handle handle = genBuffer();
        glBindBuffer(GL_UNIFORM_BUFFER, handle.id());
        glBindBuffer(GL_UNIFORM_BUFFER, 0);
        return handle;
    }
    static bool alive(GLuint id) { return glIsBuffer(id); }
};

struct VertexArrayKind {
    using Handle = GLVertexArray;
    static Handle make()
    {
        Handle handle = genVertexArray();
        glBindVertexArray(handle.id());
        glBindVertexArray(0);
        return handle;
    }
    static bool alive(GLuint id) { return glIsVertexArray(id); }
};

struct ProgramKind {
    using Handle = GLProgram;
    static Handle make() { return Handle(glCreateProgram()); }
    static bool alive(GLuint id) { return glIsProgram(id); }
};

struct ShaderKind {
    using Handle = GLShader;
    static Handle make() { return Handle(glCreateShader(GL_FRAGMENT_SHADER)); }
    static bool alive(GLuint id) { return glIsShader(id); }
};

template <class Kind>
class GLObjectTest : public ::testing::Test {
protected:
    GLContext gl;
};

using Kinds =
    ::testing::Types<TextureKind, FramebufferKind, BufferKind, VertexArrayKind, ProgramKind, ShaderKind>;
TYPED_TEST_SUITE(GLObjectTest, Kinds);

TYPED_TEST(GLObjectTest, DestructionDeletesTheObject)
{
    GLuint id = 0;
    {
        auto handle = TypeParam::make();
        id = handle.id();
        ASSERT_NE(id, 0u);
        EXPECT_TRUE(handle);
        EXPECT_TRUE(TypeParam::alive(id));
    }
    EXPECT_FALSE(TypeParam::alive(id));
    EXPECT_NO_GL_ERROR();
}

TYPED_TEST(GLObjectTest, MovingHandsTheObjectOverWithoutDeletingIt)
{
    auto first = TypeParam::make();
    const GLuint id = first.id();
    typename TypeParam::Handle second(std::move(first));
    EXPECT_EQ(first.id(), 0u);
    EXPECT_FALSE(first);
    EXPECT_EQ(second.id(), id);
    EXPECT_TRUE(TypeParam::alive(id));

    // Assigning over a handle deletes the object it held.
    auto third = TypeParam::make();
    const GLuint replaced = third.id();
    third = std::move(second);
    EXPECT_EQ(third.id(), id);
    EXPECT_EQ(second.id(), 0u);
    EXPECT_TRUE(TypeParam::alive(id));
    EXPECT_FALSE(TypeParam::alive(replaced));

    third.reset();
    EXPECT_EQ(third.id(), 0u);
    EXPECT_FALSE(TypeParam::alive(id));
    EXPECT_NO_GL_ERROR();
}

TYPED_TEST(GLObjectTest, WithoutACurrentContextNothingIsDeleted)
{
    auto handle = TypeParam::make();
    const GLuint id = handle.id();
    SDL_GLContext context = SDL_GL_GetCurrentContext();
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(SDL_GL_MakeCurrent(this->gl.window(), nullptr), 0);
    EXPECT_FALSE(glContextCurrent());
    handle.reset(); // would call into no context at all
    EXPECT_EQ(handle.id(), 0u);
    ASSERT_EQ(SDL_GL_MakeCurrent(this->gl.window(), context), 0);
    EXPECT_TRUE(glContextCurrent());
    EXPECT_TRUE(TypeParam::alive(id)); // still there: the handle let go of it untouched
    typename TypeParam::Handle(id).reset();
    EXPECT_FALSE(TypeParam::alive(id));
}

} // namespace
