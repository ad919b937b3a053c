/*
 * Brackets a suite with audio start-up and shutdown, and each test with its own asset directory
 * and, on request, working directory.
 */
#include "support/silent_audio_test.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "audio/audio_system.h"
#include "fsys/source.h"

void SilentAudioTest::SetUpTestSuite()
{
    // Must be set before initializeSystem() for the start-up to see it.
    setenv("BRASK_SILENT_AUDIO", "1", 1);
    initializeSystem();
}

void SilentAudioTest::TearDownTestSuite()
{
    cleanupSystem();
}

void SilentAudioTest::SetUp()
{
    fsys::setAssetSource(fsys::SOURCE_DIR, dir.str());
}

void SilentAudioTest::TearDown()
{
    fsys::setAssetSource(fsys::SOURCE_DIR, "");
    // Non-empty only after enterDirectory(). Going back here means the process has left the
    // temporary directory before `dir` is destroyed and removes it.
    if (!previousDirectory.empty()) {
        std::error_code ec;
        std::filesystem::current_path(previousDirectory, ec);
        EXPECT_FALSE(ec) << "cannot return to " << previousDirectory << ": " << ec.message();
        previousDirectory.clear();
    }
}

void SilentAudioTest::enterDirectory()
{
    std::error_code ec;
    previousDirectory = std::filesystem::current_path(ec).string();
    ASSERT_FALSE(ec) << ec.message();
    std::filesystem::current_path(dir.path(), ec);
    ASSERT_FALSE(ec) << "cannot enter " << dir.path() << ": " << ec.message();
}
