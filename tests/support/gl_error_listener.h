// Fails every test during which the GL debug output reported an error, on any
// context the test made (its GLContext or an engine Window).
#pragma once

#include <gtest/gtest.h>

class GLErrorListener : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override;
    void OnTestEnd(const ::testing::TestInfo&) override;

private:
    int errorsAtStart = 0;
};
