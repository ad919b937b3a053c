// Entry of every C++ test: the engine's log exists and no dialog ever opens.
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/log.h"

int main(int argc, char** argv)
{
    setenv("BRASK_NO_DIALOGS", "1", 1);
    setenv("NO_COLOR", "1", 1);
    globalLog = std::make_unique<LogSink>();
    ::testing::InitGoogleTest(&argc, argv);
    // Death tests fork a process that owns the GL context; "threadsafe" re-executes instead.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    return RUN_ALL_TESTS();
}
