// Framebuffer sizes and attachment counts beyond what the GL accepts: each ends the
// process with the numbers asked for, before a GL call could fail.
#include "render/framebuffer.h"
#include "support/gl_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace {

GLint glLimit(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// The side a framebuffer may have: within both the texture and the viewport limits.
int sizeLimit()
{
    GLint viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    return std::min({glLimit(GL_MAX_TEXTURE_SIZE), viewport[0], viewport[1]});
}

FBOFormat rgba(int width, int height)
{
    return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, width, height};
}

TEST(FramebufferLimitsDeathTest, SizesOutsideTheGLsLimitsEndTheProcess)
{
    GLContext gl;
    const int limit = sizeLimit();
    struct Case {
        int width, height; // of the framebuffer
        FBOFormat entry;   // its one texture
        std::string message;
    };
    const std::string range = "must be 0 to " + std::to_string(limit) + " pixels each way, got ";
    const Case cases[] = {
        {-1, 8, rgba(16, 8), "Framebuffer size " + range + "-1 x 8"},
        {16, INT_MIN, rgba(16, 8), "Framebuffer size " + range + "16 x -2147483648"},
        {limit + 1, 8, rgba(16, 8), "Framebuffer size " + range + std::to_string(limit + 1) + " x 8"},
        {16, 8, rgba(-16, 8), "Framebuffer texture 0 " + range + "-16 x 8"},
        {16, 8, rgba(16, INT_MAX), "Framebuffer texture 0 " + range + "16 x 2147483647"},
        {16, 8, rgba(limit + 1, limit + 1),
         "Framebuffer texture 0 " + range + std::to_string(limit + 1) + " x " + std::to_string(limit + 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EXIT(FBO(c.width, c.height, &c.entry, 1), ::testing::ExitedWithCode(1), "ERROR: " + c.message);
    }
}

TEST(FramebufferLimitsDeathTest, MoreColourTexturesThanDrawBuffersEndTheProcess)
{
    GLContext gl;
    const int most = std::min(glLimit(GL_MAX_COLOR_ATTACHMENTS), glLimit(GL_MAX_DRAW_BUFFERS));
    const std::vector<FBOFormat> formats(static_cast<size_t>(most) + 1, rgba(4, 4));
    EXPECT_EXIT(FBO(4, 4, formats.data(), most + 1), ::testing::ExitedWithCode(1),
                "ERROR: Framebuffer with " + std::to_string(most + 1) + " colour textures, more than the " +
                    std::to_string(most) + " the GL allows");
}

TEST(FramebufferLimitsTest, TheLargestColourCountAndSizesWork)
{
    GLContext gl;
    const int most = std::min(glLimit(GL_MAX_COLOR_ATTACHMENTS), glLimit(GL_MAX_DRAW_BUFFERS));
    const std::vector<FBOFormat> formats(static_cast<size_t>(most), rgba(4, 4));
    FBO fbo(4, 4, formats.data(), most);
    EXPECT_EQ(static_cast<int>(fbo.drawBuffers.size()), most);
    // A long thin framebuffer at the size limit is still within the GL's limits.
    const int limit = sizeLimit();
    const FBOFormat thin = rgba(limit, 1);
    FBO wide(limit, 1, &thin, 1);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
}

} // namespace
