/*
 * Checks what the logging code writes: first the formatter by itself, then the global log's
 * prefixes and its exit, both read back from standard error.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

#include "core/log.h"

namespace {
std::string format(const char* fmt, ...)
{
    char buffer[LogSink::kBufferSize];
    va_list args;
    va_start(args, fmt);
    formatLogMessage(buffer, fmt, args);
    va_end(args);
    return buffer;
}
} // namespace

TEST(Log, FormatsPrintfStyle)
{
    EXPECT_EQ(format("%s has %d rows", "track", 12), "track has 12 rows");
}

TEST(Log, CutsLongMessagesAt4095Characters)
{
    const std::string longText(5000, 'x');
    EXPECT_EQ(format("%s", longText.c_str()), std::string(4095, 'x'));
}

TEST(Log, LevelsWriteTheirPrefixes)
{
    ::testing::internal::CaptureStderr();
    globalLog->info("plain %d", 1);
    globalLog->debug("hidden %d", 2);
    globalLog->warning("careful %s", "now");
    // The debug line is absent from the expected text: at the level in force here it writes
    // nothing.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "plain 1\nWARNING: careful now\n");
}

TEST(LogDeathTest, ErrorWritesWithoutLineEndAndExitsWithOne)
{
    // The statement runs in a child process, so the exit ends the child and the test run goes on.
    EXPECT_EXIT(globalLog->error("broken %s", "thing"), ::testing::ExitedWithCode(1),
                "^ERROR: broken thing$");
}
