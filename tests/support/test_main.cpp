// Entry of every C++ test: the engine's log exists, no dialog ever opens, and a GL
// error reported by the debug output fails the test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "test_env.h"
#include "support/gl_error_listener.h"
#include "support/test_paths.h"

#include "core/log.h"
#include "host/app.h"
#include "host/leak_check.h"
#include "render/shader_preprocessor.h"

#if defined(__SANITIZE_ADDRESS__)
// Leaks inside the system's libraries (GL driver, D-Bus) are listed in tests/lsan.supp.
extern "C" const char* __lsan_default_options()
{
    return braskLeakCheckOptions();
}
#endif

int main(int argc, char** argv)
{
    // Engine processes started by a test inherit the same environment.
    for (const std::string entry : kTestEnvironment) {
        const size_t equals = entry.find('=');
        setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    }
    pinGLDriverForLeakCheck();
    globalLog = std::make_unique<LogSink>();
    preprocessorInterpreterSetup = Brask_Init;
    ::testing::InitGoogleTest(&argc, argv);
    // Death tests fork a process that owns the GL context; "threadsafe" re-executes instead.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::testing::UnitTest::GetInstance()->listeners().Append(new GLErrorListener);
    return RUN_ALL_TESTS();
}
