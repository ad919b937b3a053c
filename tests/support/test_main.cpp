// Entry of every C++ test: the engine's log exists and no dialog ever opens.
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/leak_check.h"
#include "host/log.h"

#if defined(__SANITIZE_ADDRESS__)
// Leaks inside the system's libraries (GL driver, D-Bus) are listed in tests/lsan.supp.
extern "C" const char* __lsan_default_options()
{
    return "suppressions=" BRASK_SOURCE_DIR "/tests/lsan.supp:print_suppressions=0";
}
#endif

int main(int argc, char** argv)
{
    setenv("BRASK_NO_DIALOGS", "1", 1);
    setenv("NO_COLOR", "1", 1);
    // Mesa's shader cache would hide compiler warnings of shaders seen in earlier runs.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    // Engine processes started by a test check leaks against the same list.
    setenv("LSAN_OPTIONS", "suppressions=" BRASK_SOURCE_DIR "/tests/lsan.supp:print_suppressions=0", 0);
    pinGLDriverForLeakCheck();
    globalLog = std::make_unique<LogSink>();
    ::testing::InitGoogleTest(&argc, argv);
    // Death tests fork a process that owns the GL context; "threadsafe" re-executes instead.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    return RUN_ALL_TESTS();
}
