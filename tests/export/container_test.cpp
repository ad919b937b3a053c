// The table of export containers: what a name chooses, how messages list the
// endings, and tools/export.sh reading the same table.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "export/container.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace {

// Runs the command through the shell and returns what it wrote to standard output. A pipe that
// can't be opened gives an empty string, and the exit status from pclose is dropped, so the tests
// below judge a command by its text alone.
std::string runForOutput(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[256];
    // fread returns 0 at the end of the output, which ends the loop. The buffer has no terminating
    // zero, so append needs the count.
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    pclose(pipe);
    return output;
}

} // namespace

TEST(ExportContainer, TheNameChoosesWhatIsWritten)
{
    TempDir dir;
    // A real directory whose name ends like a video file: the case that uses it shows that what is
    // on disk wins over the ending.
    std::filesystem::create_directories(dir.path() / "shots.mp4");
    struct Case {
        std::string path;
        const char* ending; // nullptr: refused
        Export::Kind kind;
        std::vector<std::string> muxer;
    };
    const Case cases[] = {
        {"demo.mp4", ".mp4", Export::VIDEO, {"-movflags", "+faststart", "-f", "mp4"}},
        {"demo.mkv", ".mkv", Export::VIDEO, {"-f", "matroska"}},
        {"out/demo.wav", ".wav", Export::SOUND, {}},
        {"frames/", "/", Export::PICTURES, {}},
        // The system's own separator too ("frames\\" on Windows).
        {std::filesystem::path("frames/").make_preferred().string(), "/", Export::PICTURES, {}},
        // An existing directory receives pictures whatever its name.
        {dir.str("shots.mp4"), "/", Export::PICTURES, {}},
        {"demo.avi", nullptr, Export::VIDEO, {}},
        {"mp4", nullptr, Export::VIDEO, {}},
        {"demo.mp4.part", nullptr, Export::VIDEO, {}},
    };
    for (const Case& c : cases) {
        const ExportContainer* container = exportContainerFor(c.path);
        // A refused name must give a null container, and the loop moves on before the checks that
        // dereference it.
        if (!c.ending) {
            EXPECT_EQ(container, nullptr) << c.path;
            continue;
        }
        ASSERT_NE(container, nullptr) << c.path;
        EXPECT_EQ(container->ending, c.ending) << c.path;
        EXPECT_EQ(container->kind, c.kind) << c.path;
        EXPECT_EQ(container->muxerArguments(), c.muxer) << c.path;
    }
    EXPECT_EQ(exportContainerEndings(), ".mp4, .mkv, .wav or /");
}

// tools/export.sh joins segments into the video containers of the same table.
TEST(ExportContainer, TheExportScriptReadsTheSameVideoContainers)
{
    // Builds one line per video container, in table order: the ending, a space, the muxer, a line
    // break. Sound and pictures are left out, as the script joins only video.
    std::string expected;
    for (const ExportContainer& container : exportContainers()) {
        if (container.kind == Export::VIDEO)
            expected.append(container.ending).append(" ").append(container.muxer).append("\n");
    }
    const std::string script = std::string(braskSourceDir()) + "/tools/export.sh";
    // sed prints only the lines that start with VIDEO_CONTAINERS=, and eval runs those, so the
    // rest of the script doesn't run. The quotes around the variable keep its line breaks, and
    // echo adds the one that ends the last line of the expected text.
    const std::string read = runForOutput("cd '" + std::string(braskSourceDir()) + "' && eval \"$(sed -n " +
                                          "'/^VIDEO_CONTAINERS=/p' '" + script + "')\" && echo \"$VIDEO_CONTAINERS\"");
    EXPECT_EQ(read, expected);
    // The message is wanted whichever stream it goes to: 2>&1 joins standard error to the output
    // that popen reads.
    EXPECT_THAT(runForOutput("cd '" + std::string(braskSourceDir()) + "' && sh tools/export.sh --jobs 1 demo.avi 2>&1"),
                ::testing::HasSubstr("export.sh: demo.avi: the name must end in .mp4 or .mkv"));
}
