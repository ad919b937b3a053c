/*
 * Checks that a file being written stays under a temporary name beside its target and takes the
 * target's place only on commit. The tests create a pending file, write to it, and then commit it,
 * commit it under another name or let it go out of scope. A listing of the directory at the end
 * shows that no temporary stays behind.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "fsys/replace_file.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

TEST(PendingFile, BecomesTheFileOnlyWhenCommitted)
{
    TempDir dir;
    dir.write("demo.mkv", "good old file");
    fs::permissions(dir.str("demo.mkv"), fs::perms(0640));
    // As the system keeps them: Windows has no group or other bits, only
    // whether a file may be written, and answers 0666 here.
    const fs::perms old = fs::status(dir.str("demo.mkv")).permissions();
    fsys::PendingFile file;
    std::string error;
    ASSERT_TRUE(file.create(dir.str("demo.mkv"), error)) << error;
    const std::string name = fs::path(file.temporaryPath()).filename().string();
    // rfind with position 0 matches only at the start, so this is a prefix test.
    EXPECT_EQ(name.rfind(".demo.mkv.brask-tmp-", 0), 0u) << name;
    EXPECT_EQ(fs::path(file.temporaryPath()).parent_path(), dir.path());
    ASSERT_EQ(write(file.descriptor(), "new", 3), 3);
    EXPECT_EQ(readAll(dir.str("demo.mkv")), "good old file");

    ASSERT_TRUE(file.commit(error)) << error;
    EXPECT_EQ(readAll(dir.str("demo.mkv")), "new");
    EXPECT_EQ(fs::status(dir.str("demo.mkv")).permissions(), old) << "the old file's permissions";
    EXPECT_EQ(entries(dir), std::set<std::string>{"demo.mkv"});
}

TEST(PendingFile, ForgottenOrRefusedItLeavesTheOldFileAndNoTemporary)
{
    TempDir dir;
    dir.write("keep.wav", "good");
    {
        fsys::PendingFile file;
        std::string error;
        ASSERT_TRUE(file.create(dir.str("keep.wav"), error)) << error;
        // The refused commit below must leave these bytes and the pending file usable, since the
        // next commitAs saves them under another name.
        ASSERT_EQ(write(file.descriptor(), "cut", 3), 3);
        // Beside an existing file without replacing it: refused, nothing moves.
        EXPECT_FALSE(file.commitAs(dir.str("keep.wav"), false, error));
        EXPECT_NE(error.find("File exists"), std::string::npos) << error;
        ASSERT_TRUE(file.commitAs(dir.str("keep.interrupted.wav"), false, error)) << error;
        EXPECT_EQ(readAll(dir.str("keep.interrupted.wav")), "cut");
    }
    {
        // Never committed: leaving this scope has to remove the temporary and keep keep.wav as it
        // was.
        fsys::PendingFile file;
        std::string error;
        ASSERT_TRUE(file.create(dir.str("keep.wav"), error)) << error;
        ASSERT_EQ(write(file.descriptor(), "never", 5), 5);
    }
    {
        fsys::PendingFile pictures;
        std::string error;
        // The last argument makes the temporary a directory, which must go together with the
        // picture inside it.
        ASSERT_TRUE(pictures.create(dir.str("frames"), error, true)) << error;
        std::ofstream(pictures.temporaryPath() + "/000000.png") << "png";
    }
    EXPECT_EQ(readAll(dir.str("keep.wav")), "good");
    EXPECT_EQ(entries(dir), (std::set<std::string>{"keep.wav", "keep.interrupted.wav"}));
}

