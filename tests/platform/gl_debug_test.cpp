// The debug output counts and logs GL errors; the suite relies on it to fail a
// test that makes one. Each case runs in a child process, so its deliberate errors
// do not count against this test.
#include "platform/gl_debug.h"
#include "support/gl_context.h"
#include "support/std_regex.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(GLDebugDeathTest, AnErrorIsCountedAndLoggedWithTheDriversText)
{
    ASSERT_TRUE(GLDebugOutput::requested()) << "the test environment sets BRASK_GL_DEBUG=1";
    EXPECT_EXIT(
        {
            GLContext gl;
            glEnable(0xFFFF);                       // no such capability
            glBindTexture(GL_TEXTURE_2D, 0xFFFFFF); // no such texture name in a core context
            std::exit(GLDebugOutput::processErrors());
        },
        ::testing::ExitedWithCode(2),
        ContainsStdRegex("WARNING: GL error 0x[0-9A-F]+: .*\n.*WARNING: GL error 0x[0-9A-F]+: "));
}

TEST(GLDebugDeathTest, CorrectCallsCountNothing)
{
    EXPECT_EXIT(
        {
            GLContext gl;
            glEnable(GL_DEPTH_TEST);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            std::exit(10 + GLDebugOutput::processErrors());
        },
        ::testing::ExitedWithCode(10), "");
}

} // namespace
