// The fixture of tests on the real audio layer: its silent device (nothing is
// heard, songs advance in real time) started once per suite, and a fresh
// temporary directory per test that is the asset source while the test runs.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

class SilentAudioTest : public ::testing::Test {
protected:
    // Starts the audio layer on the silent device; a suite that needs more
    // (e.g. an offscreen window) does that first and then calls this.
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    // The directory becomes the asset source; a subclass calls these first and last.
    void SetUp() override;
    void TearDown() override;

    // Makes the directory also the working directory until the test ends, for
    // what is read relative to it (the players' track files, data/sync/).
    void enterDirectory();

    TempDir dir;

private:
    std::string previousDirectory;
};
