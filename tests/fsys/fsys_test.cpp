/*
 * Tests finding, loading and change detection of data files, using real files in a temporary
 * directory. The asset source is state of the whole process: the fixture points it at a fresh
 * directory before a test and clears it afterwards, and files are opened by names relative to it.
 * Loaded contents and the modification stamp are refreshed separately, so the tests write a file,
 * open it, change the disk and then ask what was noticed. A failure in the file class ends the
 * process and is checked in a death test, while readFile hands its error back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "fsys/file.h"
#include "fsys/read_file.h"
#include "fsys/source.h"
#include "support/system.h"
#include "support/temp_dir.h"

namespace {

class FsysTest : public ::testing::Test {
protected:
    // The source is set here and not in a constructor, when dir already exists. The prefix is
    // joined to names as it stands, so dir.str() has to bring its own separator.
    void SetUp() override { fsys::setAssetSource(fsys::SOURCE_DIR, dir.str()); }
    void TearDown() override { fsys::setAssetSource(fsys::SOURCE_DIR, ""); }
    TempDir dir;
};

// ASSERT_TRUE needs a void function and, on failure, leaves only this helper; the calling test
// goes on.
void touchLater(const std::filesystem::path& path, std::chrono::nanoseconds step)
{
    ASSERT_TRUE(moveModifiedTime(path.string(), step)) << path;
}

} // namespace

TEST(FsysPaths, BuildDataPathJoinsWithoutSeparator)
{
    struct Case {
        const char* prefix;
        const char* path;
        const char* expected;
    };
    // The prefix is glued on unchanged: "data" gives "datashaders/x.glsl", so a directory must be
    // passed with its trailing slash.
    const Case cases[] = {
        {"data/", "shaders/x.glsl", "data/shaders/x.glsl"},
        {"", "shaders/x.glsl", "shaders/x.glsl"},
        {"data", "shaders/x.glsl", "datashaders/x.glsl"},
    };
    for (const Case& c : cases) {
        fsys::setAssetSource(fsys::SOURCE_DIR, c.prefix);
        EXPECT_EQ(fsys::buildDataPath(c.path), c.expected) << c.prefix;
        EXPECT_EQ(fsys::getAssetSourceDir(), c.prefix);
    }
    // There is no fixture here to clear the prefix, and the last case would otherwise stay set for
    // later tests.
    fsys::setAssetSource(fsys::SOURCE_DIR, "");
}

TEST(FsysPaths, ExtractBasename)
{
    // The name starts after the last '/', '\' or ':' and ends before the last dot that follows. So
    // "a\b.c.d" gives "b.c", and the dot in "dir.v2/file" cuts nothing because it belongs to the
    // directory.
    const std::pair<const char*, const char*> cases[] = {
        {"textures/wood.png", "wood"},
        {"archive.tar.gz", "archive.tar"},
        {"meshes/ship.obj", "ship"},
        {"a\\b.c.d", "b.c"},
        {"noext", "noext"},
        {"dir/", ""},
        {"C:name.txt", "name"},
        {"dir.v2/file", "file"},
    };
    for (auto [path, expected] : cases)
        EXPECT_EQ(fsys::extractBasename(path), expected) << path;
}

TEST_F(FsysTest, LoadsWholeFileAndTerminatesTextCopy)
{
    // The explicit length keeps the bytes after the embedded zero; without it the string would end
    // at "ab".
    const std::string contents("ab\0cd", 5);
    dir.write("bin.dat", contents);
    fsys::File file("bin.dat");
    EXPECT_EQ(file.getSize(), 5);
    EXPECT_EQ(std::string(file.getData(), 5), contents);
    EXPECT_STREQ(file.c_str(), "ab");
    EXPECT_EQ(file.c_str()[5], '\0');
    // This compares the two pointers, not the text.
    EXPECT_EQ(file.c_str(), file.c_str()) << "same copy until the next reload";
    EXPECT_EQ(file.getFilePath(), "bin.dat");
    EXPECT_EQ(file.getFullPath(), dir.str("bin.dat"));
    EXPECT_EQ(file.getBasename(), "bin");
}

TEST_F(FsysTest, EmptyFile)
{
    dir.write("empty.txt", "");
    fsys::File file("empty.txt");
    EXPECT_EQ(file.getSize(), 0);
    // An empty file must still give a valid empty string: EXPECT_STREQ tells a null pointer from
    // "".
    EXPECT_STREQ(file.c_str(), "");
}

TEST_F(FsysTest, LastModifiedIsFiletimeOfTheFile)
{
    dir.write("t.txt", "x");
    fsys::File file("t.txt");
    // 2001-01-01 00:00:00 UTC is 978307200 s after the Unix epoch.
    EXPECT_EQ(fsys::fileTimeFromUnix(978307200, 500), 126227808000000005ULL);
    // A FILETIME counts 100 ns ticks from 1601, so the Unix epoch is already 116444736000000000.
    // In the line above, 978307200 s add 9783072000000000 ticks and 500 ns add 5.
    EXPECT_EQ(fsys::fileTimeFromUnix(0, 0), 116444736000000000ULL);
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const uint64_t nowFiletime =
        fsys::fileTimeFromUnix(std::chrono::duration_cast<std::chrono::seconds>(now).count(), 0);
    const uint64_t stamp = file.getLastModified();
    // The current time was cut to whole seconds, so a stamp from the same second can be larger;
    // 20000000 ticks allow 2 s.
    EXPECT_LE(stamp, nowFiletime + 20000000ULL);
    // The margin of 600 s is added to the stamp, which avoids subtracting unsigned numbers.
    EXPECT_GE(stamp + 600ULL * 10000000ULL, nowFiletime);
}

TEST_F(FsysTest, BeenModifiedOnceAfterRewriteWithinTheSameSecond)
{
    dir.write("s.glsl", "old");
    fsys::File file("s.glsl");
    // Opening the file has already recorded its stamp, so an untouched file does not count as
    // modified.
    EXPECT_FALSE(file.beenModified());
    dir.write("s.glsl", "new!");
    // Sub-second precision counts: a write 1 ms later is newer.
    touchLater(dir.path() / "s.glsl", std::chrono::milliseconds(1));
    EXPECT_TRUE(file.beenModified());
    EXPECT_FALSE(file.beenModified());
    EXPECT_STREQ(file.c_str(), "old") << "beenModified does not reload";
    EXPECT_EQ(file.reload(), 4);
    EXPECT_STREQ(file.c_str(), "new!");
}

TEST_F(FsysTest, GetLastModifiedHidesAPendingChange)
{
    dir.write("s.glsl", "old");
    fsys::File file("s.glsl");
    touchLater(dir.path() / "s.glsl", std::chrono::seconds(2));
    // Called only for its side effect: it takes over the new stamp, leaving beenModified no
    // difference to report.
    file.getLastModified();
    EXPECT_FALSE(file.beenModified());
}

TEST_F(FsysTest, ListingsAppendFilesAndDirectories)
{
    dir.write("list/a.txt", "a");
    dir.write("list/.hidden", "h");
    dir.write("list/sub/inner.txt", "i");
    std::vector<std::string> files{"keep"};
    fsys::listDirectoryFiles("list", files);
    // Directory order is unspecified, so the new entries are sorted; "keep" stays first to show
    // that the listing appends.
    std::sort(files.begin() + 1, files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"keep", ".hidden", "a.txt"}));

    std::vector<std::string> dirs;
    fsys::listDirectoryDirs("list", dirs);
    // The second call doubles each entry, "." and ".." included, because the vector is not
    // cleared.
    fsys::listDirectoryDirs("list", dirs);
    std::sort(dirs.begin(), dirs.end());
    EXPECT_EQ(dirs, (std::vector<std::string>{".", ".", "..", "..", "sub", "sub"}));
}

using FsysDeathTest = FsysTest;

// EXPECT_EXIT runs its statement in a child process, so the switch to SOURCE_ZIP below does not
// reach the parent.
TEST_F(FsysDeathTest, FatalConditions)
{
    EXPECT_EXIT(fsys::File("missing.txt"), ::testing::ExitedWithCode(1),
                "ERROR: Couldn't open file .*missing.txt");
    EXPECT_EXIT(
        {
            std::vector<std::string> v;
            fsys::listDirectoryFiles("nowhere", v);
        },
        ::testing::ExitedWithCode(1), "ERROR: Couldn't open directory .*nowhere for listing");
    EXPECT_EXIT(
        {
            fsys::setAssetSource(fsys::SOURCE_ZIP, dir.str());
            fsys::File f("x");
        },
        ::testing::ExitedWithCode(1), "ERROR: Invalid file source type!");
}

TEST_F(FsysDeathTest, ReloadOfDeletedFileIsFatal)
{
    dir.write("gone.txt", "x");
    EXPECT_EXIT(
        {
            fsys::File file("gone.txt");
            std::filesystem::remove(dir.path() / "gone.txt");
            file.reload();
        },
        ::testing::ExitedWithCode(1), "ERROR: Couldn't open file .*gone.txt");
    // The child's remove acts on the real directory, so the second half needs a file of its own.
    dir.write("gone2.txt", "x");
    EXPECT_EXIT(
        {
            fsys::File file("gone2.txt");
            std::filesystem::remove(dir.path() / "gone2.txt");
            file.beenModified();
        },
        ::testing::ExitedWithCode(1), "ERROR: Couldn't open file gone2.txt for read in updateLastModified");
}

TEST(FsysReadFile, AFileOverTheLimitOfItsKindIsRefusedUnread)
{
    TempDir dir;
    const std::string path = dir.str("huge.glsl");
    const uint64_t limit = fsys::sizeLimit(fsys::FileKind::ShaderSource);
    {
        // Opening the stream creates the empty file that resize_file needs, and the scope closes
        // it first.
        std::ofstream out(path, std::ios::binary);
    }
    std::filesystem::resize_file(path, limit + 1); // sparse: no room taken
    const fsys::FileRead read = fsys::readFile(path, fsys::FileKind::ShaderSource);
    EXPECT_FALSE(read);
    EXPECT_EQ(read.error, path + ": is " + std::to_string(limit + 1) + " bytes, more than the " +
                  std::to_string(limit) + " a shader source may have");
    // The limit is inclusive: exactly that many bytes are still read.
    std::filesystem::resize_file(path, limit);
    EXPECT_EQ(fsys::readFile(path, fsys::FileKind::ShaderSource).bytes.size(), limit);
    // The same file is far within the limit of a mesh.
    std::filesystem::resize_file(path, limit + 1);
    EXPECT_TRUE(fsys::readFile(path, fsys::FileKind::Mesh));
}

TEST_F(FsysTest, AFileThatCannotBeReadEndsTheProcessSayingWhatItIs)
{
    std::filesystem::create_directory(dir.path() / "folder.txt");
    // The text after the path is the same reason readFile gives for a directory.
    EXPECT_EXIT(fsys::File("folder.txt"), ::testing::ExitedWithCode(1),
                "ERROR: Couldn't open file .*folder.txt: is a directory, not a file");
}
