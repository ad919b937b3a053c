// The encoder's child process and its pipes, with a small program standing in
// for ffmpeg (encoder_stand_in), so the process layer of each system is tested
// on its own: data through both pipes, exit statuses, a child that dies or stops
// reading, and Ctrl+C reaching the engine but not the child.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "export/encoder.h"
#include "export/interruption.h"
#include "support/system.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace {

constexpr const char* kStandIn = "encoder_stand_in";

// The stand-in is found on PATH, as ffmpeg is: the build directory comes first.
class EncoderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* path = std::getenv("PATH");
        saved = path ? path : "";
        setPath(std::string(braskBinaryDir()) + pathSeparator() + saved);
    }
    void TearDown() override { setPath(saved); }

    static std::string readFile(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string saved;
};

TEST_F(EncoderTest, BothPipesReachTheChildWhichExitsWithZero)
{
    TempDir dir;
    const std::string report = (dir.path() / "report.txt").string();
    std::string error;
    Encoder encoder(kStandIn, {"consume", report}, true, error);
    ASSERT_TRUE(encoder.running()) << error;
    // More than any pipe buffer holds: the child must be reading while we write.
    const std::vector<char> picture(3 << 20, 'p');
    ASSERT_TRUE(encoder.writeVideo(picture.data(), picture.size()));
    ASSERT_TRUE(encoder.writeVideo(picture.data(), 1000));
    encoder.closeVideo();
    const int audio = encoder.takeAudioDescriptor();
    ASSERT_GE(audio, 0);
    EXPECT_EQ(encoder.takeAudioDescriptor(), -1);
    const std::vector<float> samples(48000 * 2, 0.5f);
    ASSERT_TRUE(writeAll(audio, samples.data(), samples.size() * sizeof(float)));
    closeDescriptor(audio);
    int status = -1;
    EXPECT_TRUE(encoder.finish(status));
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(encoder.running());
    EXPECT_EQ(readFile(report), "video=3146728 audio=384000");
}

TEST_F(EncoderTest, FinishGivesTheChildsExitStatus)
{
    for (const int code : {1, 3, 42}) {
        std::string error;
        Encoder encoder(kStandIn, {"exit", std::to_string(code)}, false, error);
        ASSERT_TRUE(encoder.running()) << error;
        int status = -1;
        EXPECT_FALSE(encoder.finish(status));
        EXPECT_EQ(status, code);
    }
}

TEST_F(EncoderTest, AChildThatDiesIsAFailureAndItsPipeRefusesData)
{
    std::string error;
    // As during an export: a dead child's pipe fails the write instead of ending
    // the engine (on Linux the scope ignores SIGPIPE).
    InterruptScope scope;
    Encoder encoder(kStandIn, {"abort"}, true, error);
    ASSERT_TRUE(encoder.running()) << error;
    const std::vector<char> picture(1 << 20, 'p');
    bool refused = false;
    for (int i = 0; i < 64 && !refused; ++i)
        refused = !encoder.writeVideo(picture.data(), picture.size());
    EXPECT_TRUE(refused);
    int status = 0;
    EXPECT_FALSE(encoder.finish(status));
    EXPECT_NE(status, 0);
}

TEST_F(EncoderTest, AMissingProgramIsNamed)
{
    std::string error;
    Encoder encoder("no-such-encoder-program", {}, true, error);
    EXPECT_FALSE(encoder.running());
    EXPECT_EQ(error, "no-such-encoder-program not found on PATH");
    EXPECT_EQ(findOnPath("no-such-encoder-program"), "");
    EXPECT_NE(findOnPath(kStandIn), "");
}

TEST_F(EncoderTest, AbortStopsAChildThatStillReads)
{
    TempDir dir;
    std::string error;
    InterruptScope scope;
    Encoder encoder(kStandIn, {"consume", (dir.path() / "report.txt").string()}, true, error);
    ASSERT_TRUE(encoder.running()) << error;
    encoder.abort();
    EXPECT_FALSE(encoder.running());
    const char byte = 0;
    EXPECT_FALSE(encoder.writeVideo(&byte, 1));
}

TEST_F(EncoderTest, CtrlCReachesTheEngineAndNotTheEncoder)
{
    TempDir dir;
    const std::string report = (dir.path() / "report.txt").string();
    std::string error;
    Encoder encoder(kStandIn, {"consume", report}, true, error);
    ASSERT_TRUE(encoder.running()) << error;
    {
        InterruptScope scope;
        scope.arm(); // rendering: an interruption is recorded, not the end of the process
        EXPECT_FALSE(scope.interrupted());
        ASSERT_TRUE(sendInterrupt());
        for (int i = 0; i < 500 && !scope.interrupted(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(scope.interrupted());
    }
    // The child went on reading: it finishes normally with everything written.
    const std::vector<char> picture(1000, 'p');
    ASSERT_TRUE(encoder.writeVideo(picture.data(), picture.size()));
    int status = -1;
    EXPECT_TRUE(encoder.finish(status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readFile(report), "video=1000 audio=0");
}

} // namespace
