// What only Linux has: named pipes, devices and /proc at a path, and writers
// killed half-way by fork (Linux only; tests/windows-skipped.txt).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "fsys/read_file.h"
#include "fsys/replace_file.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

// What readFile answers for each kind of thing at a path: the bytes of a regular
// file, a message naming the path and what is there for anything else, without
// ever waiting (a named pipe without a writer) or reading without end (a device).
TEST(FsysReadFile, ReadsRegularFilesAndRefusesTheRestByName)
{
    TempDir dir;
    dir.write("plain.txt", std::string("a\0b", 3));
    dir.write("empty.txt", "");
    std::filesystem::create_directory(dir.path() / "folder");
    ASSERT_EQ(::mkfifo(dir.str("pipe").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir.path() / "endless");
    std::filesystem::create_symlink(dir.path() / "plain.txt", dir.path() / "link.txt");
    struct Case {
        std::string path;
        const char* bytes; // null: refused
        const char* reason;
        bool missing;
    };
    const Case cases[] = {
        {dir.str("plain.txt"), "a", "", false},
        {dir.str("empty.txt"), "", "", false},
        {dir.str("link.txt"), "a", "", false},
        {dir.str("folder"), nullptr, "is a directory, not a file", false},
        {dir.str("pipe"), nullptr, "is a named pipe (FIFO), not a file", false},
        {dir.str("endless"), nullptr, "is a device, not a file", false},
        {dir.str("absent"), nullptr, "No such file or directory", true},
    };
    for (const Case& c : cases) {
        const fsys::FileRead read = fsys::readFile(c.path, fsys::FileKind::Texture);
        if (c.bytes) {
            EXPECT_TRUE(read) << c.path << ": " << read.error;
            EXPECT_EQ(read.bytes, c.path.ends_with("empty.txt") ? std::string() : std::string("a\0b", 3));
        } else {
            EXPECT_FALSE(read) << c.path;
            EXPECT_EQ(read.error, c.path + ": " + c.reason);
            EXPECT_EQ(read.reason, c.reason);
        }
        EXPECT_EQ(read.missing, c.missing) << c.path;
    }
}

TEST(FsysReadFile, AFileThatSaysZeroBytesIsReadToItsEnd)
{
    // Files of /proc report a size of 0 and hold more.
    const fsys::FileRead read = fsys::readFile("/proc/self/status", fsys::FileKind::Data);
    ASSERT_TRUE(read) << read.error;
    EXPECT_NE(read.bytes.find("Name:"), std::string::npos);
}

TEST(PendingFile, LeftoversOfAKilledWriterAreRemovedAndLiveOnesKept)
{
    TempDir dir;
    // A writer killed mid-write: its file and directory stay behind, unlocked.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto* file = new fsys::PendingFile;
        auto* pictures = new fsys::PendingFile;
        std::string error;
        const bool made = file->create(dir.str("tracks.txt"), error) &&
            pictures->create(dir.str("out"), error, true);
        std::ofstream(pictures->temporaryPath() + "/000001.png") << "png";
        _exit(made ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(entries(dir).size(), 2u);

    // A writer of this process at work, and things that only look like leftovers.
    fsys::PendingFile live;
    std::string error;
    ASSERT_TRUE(live.create(dir.str("tracks.txt"), error)) << error;
    dir.write("target.txt", "not mine");
    fs::create_symlink(dir.str("target.txt"), dir.str(".link.brask-tmp-abcdef"));
    ASSERT_EQ(mkfifo(dir.str(".pipe.brask-tmp-abcdef").c_str(), 0600), 0);
    dir.write("tracks.brask-tmp-abcdef", "no dot: a user's file");

    EXPECT_EQ(fsys::removeStaleTemporaries(dir.str()), 2);
    EXPECT_EQ(entries(dir),
              (std::set<std::string>{fs::path(live.temporaryPath()).filename().string(), "target.txt",
                                     ".link.brask-tmp-abcdef", ".pipe.brask-tmp-abcdef",
                                     "tracks.brask-tmp-abcdef"}));
    EXPECT_EQ(readAll(dir.str("target.txt")), "not mine");
}

TEST(ReplaceFile, CleansItsDirectoryAndNeverWritesThroughALink)
{
    TempDir dir;
    dir.write("elsewhere.txt", "someone else's");
    // A leftover of a killed save of the same file, then a save.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto* file = new fsys::PendingFile;
        std::string error;
        _exit(file->create(dir.str("fade.txt"), error) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    fs::create_symlink(dir.str("elsewhere.txt"), dir.str("fade.txt"));
    std::string error;
    ASSERT_TRUE(fsys::replaceFile(dir.str("fade.txt"), "0 1 step\n", error)) << error;
    EXPECT_FALSE(fs::is_symlink(dir.str("fade.txt")));
    EXPECT_EQ(readAll(dir.str("fade.txt")), "0 1 step\n");
    EXPECT_EQ(readAll(dir.str("elsewhere.txt")), "someone else's");
    EXPECT_EQ(entries(dir), (std::set<std::string>{"fade.txt", "elsewhere.txt"}));
}
