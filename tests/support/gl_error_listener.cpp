#include "support/gl_error_listener.h"

#include "platform/gl_debug.h"

void GLErrorListener::OnTestStart(const ::testing::TestInfo&)
{
    errorsAtStart = GLDebugOutput::processErrors();
}

void GLErrorListener::OnTestEnd(const ::testing::TestInfo&)
{
    // Each error was logged with the driver's description when it happened.
    const int errors = GLDebugOutput::processErrors() - errorsAtStart;
    EXPECT_EQ(errors, 0) << errors << " GL error(s) reported by the debug output during this test";
}
