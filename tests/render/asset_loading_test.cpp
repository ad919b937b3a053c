// Loading the asset stores with worker threads: the same meshes, textures and
// log lines as loading one file after another, and the mesh cache behind it
// (a hit, a miss when the text changes, a damaged file ignored and rewritten).
#include "fsys/source.h"
#include "render/mesh.h"
#include "render/mesh_cache.h"
#include "render/obj_loader.h"
#include "render/texture.h"
#include "support/gl_context.h"
#include "support/std_regex.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

// Small OBJ texts and generated TGA images go into temporary directories, which are then loaded
// through the stores and compared byte for byte with a direct parse or a one-file load. The cache
// tests come first and use MeshCache alone; the store tests then reach the same cache through the
// environment. The asset source and the cache variables are set outside the objects under test, so
// both must be in place before a store loads. Standard output and standard error are captured
// around the loads because the printed lines are part of what is compared. The two death tests
// load in a child process, since a bad file ends the run with exit code 1.
const char* const kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nf 1/1 2/2 3/1\n";
const char* const kQuad = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1 4//1\n";
const char* const kFan = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv -1 1 0\nf 1 2 3 4 5\n";

// Points the mesh cache at a fresh directory for one test.
class CacheDir {
public:
    // The member dir is built before this body runs, so its path exists to be published. The
    // destructor body likewise unsets the variable before the directory goes.
    CacheDir() { setenv("BRASK_CACHE_DIR", dir.str().c_str(), 1); }
    ~CacheDir() { unsetenv("BRASK_CACHE_DIR"); }
    // Has to name the same subdirectory that MeshCache::fromEnvironment() puts under
    // BRASK_CACHE_DIR, or files() would look in the wrong place.
    std::string meshes() const { return dir.str("meshes"); }
    std::vector<std::filesystem::path> files() const
    {
        std::vector<std::filesystem::path> found;
        // directory_iterator throws on a missing directory, so a cache that has not written
        // anything yet counts as no files.
        if (std::filesystem::exists(meshes()))
            for (const auto& entry : std::filesystem::directory_iterator(meshes()))
                found.push_back(entry.path());
        return found;
    }

private:
    TempDir dir;
};

// Binary mode keeps the bytes exact for comparison. A file that can't be opened reads as an empty
// string.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes)
{
    // The temporary stream closes at the end of this statement, so the bytes are out before a test
    // reads the file back. Truncation leaves no tail of a longer earlier version.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

ObjGeometry parse(const std::string& text)
{
    ObjGeometry geometry;
    std::string error;
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value. After a failed parse the caller still gets whatever geometry holds.
    EXPECT_TRUE(parseWavefrontObj(text, "test.obj", geometry, error)) << error;
    return geometry;
}

bool sameGeometry(const std::vector<MeshVertex>& a, const std::vector<uint32_t>& ai,
                  const std::vector<MeshVertex>& b, const std::vector<uint32_t>& bi)
{
    // The sizes are compared first, so memcmp can't run past the shorter array. Vertices must
    // match bit for bit: 0.0 and -0.0 would count as different.
    return a.size() == b.size() && ai == bi &&
        std::memcmp(a.data(), b.data(), a.size() * sizeof(MeshVertex)) == 0;
}

TEST(MeshCache, HitGivesTheStoredGeometryAndChangedTextMisses)
{
    TempDir dir;
    const MeshCache cache(dir.str("meshes"));
    const ObjGeometry quad = parse(kQuad);
    ObjGeometry loaded;
    // The directory is fresh, so this miss shows that the later hit comes from store().
    EXPECT_FALSE(cache.load(kQuad, loaded));
    ASSERT_TRUE(cache.store(kQuad, quad));
    ASSERT_TRUE(cache.load(kQuad, loaded));
    EXPECT_TRUE(sameGeometry(loaded.vertices, loaded.indices, quad.vertices, quad.indices));
    // One byte more is another text: no hit, and its own file.
    const std::string edited = std::string(kQuad) + "\n";
    EXPECT_FALSE(cache.load(edited, loaded));
    EXPECT_NE(cache.pathFor(edited), cache.pathFor(kQuad));
}

TEST(MeshCache, DamagedFilesAreMisses)
{
    TempDir dir;
    const MeshCache cache(dir.str("meshes"));
    ASSERT_TRUE(cache.store(kFan, parse(kFan)));
    const std::string path = cache.pathFor(kFan);
    const std::string good = readFile(path);
    // Keeps the fixed offsets below (8, 47, 60 and size - 12) inside the file; the test stops here
    // otherwise.
    ASSERT_GT(good.size(), 60u);

    struct Damage {
        const char* what;
        std::string bytes;
    };
    std::string flippedVertex = good, flippedIndex = good, bigCount = good, wrongVersion = good;
    // XOR is certain to change the byte, whatever it held, and the length stays the same. Only a
    // look at the contents can tell this file from the good one.
    flippedVertex[60] ^= 0x40;
    flippedIndex[good.size() - 12] ^= 0x01;
    bigCount[47] = '\x7f'; // the top byte of the index count
    wrongVersion[8] ^= 0x01;
    // The entry for another text is an undamaged file: the comma expression stores the quad, then
    // reads its file back. It can be refused only because it belongs to a different text than
    // kFan.
    const Damage cases[] = {
        {"empty", ""},
        {"cut short", good.substr(0, good.size() / 2)},
        {"a bit of a vertex flipped", flippedVertex},
        {"a bit of an index flipped", flippedIndex},
        {"an index count beyond the file", bigCount},
        {"another format version", wrongVersion},
        {"a cache file of another text", readFile((cache.store(kQuad, parse(kQuad)), cache.pathFor(kQuad)))},
        {"one byte too many", good + "x"},
    };
    for (const Damage& damage : cases) {
        writeFile(path, damage.bytes);
        ObjGeometry loaded;
        EXPECT_FALSE(cache.load(kFan, loaded)) << damage.what;
    }
    // With the good bytes back at the same path the load succeeds, so the misses above came from
    // the damage and not from the path or the text.
    writeFile(path, good);
    ObjGeometry loaded;
    EXPECT_TRUE(cache.load(kFan, loaded));
}

TEST(MeshCache, EnvironmentChoosesTheDirectory)
{
    setenv("BRASK_CACHE_DIR", "/some/where", 1);
    // rfind with position 0 can match only at the start, so this is a prefix test; the file name
    // after the directory is left open.
    EXPECT_EQ(MeshCache::fromEnvironment().pathFor("x").rfind("/some/where/meshes/", 0), 0u);
    setenv("BRASK_CACHE_DIR", "", 1);
    EXPECT_EQ(MeshCache::fromEnvironment().pathFor("x"), "");
    // Must be gone before the next check, where the path comes from XDG_CACHE_HOME. That directory
    // gets brask/meshes below it, while BRASK_CACHE_DIR gets only meshes.
    unsetenv("BRASK_CACHE_DIR");
    setenv("XDG_CACHE_HOME", "/xdg", 1);
    EXPECT_EQ(MeshCache::fromEnvironment().pathFor("x").rfind("/xdg/brask/meshes/", 0), 0u);
    unsetenv("XDG_CACHE_HOME");
}

// The mesh store on a directory of OBJ files, loaded the threaded way.
struct MeshFixture {
    // Declared first, so the context is the last member to go. The tests also declare the fixture
    // before their stores, which are therefore destroyed while the context still exists.
    GLContext gl;
    TempDir assets;
    MeshFixture()
    {
        assets.write("meshes/a.obj", kTriangle);
        assets.write("meshes/b.obj", kQuad);
        assets.write("meshes/c.obj", kFan);
        fsys::setAssetSource(fsys::SOURCE_DIR, assets.str());
    }
};

TEST(MeshStoreLoading, UsesTheCacheWhenItHoldsTheText)
{
    MeshFixture fixture;
    CacheDir cacheDir;
    {
        MeshStore store;
        testing::internal::CaptureStdout();
        EXPECT_EQ(store.loadAssets(), 3);
        testing::internal::GetCapturedStdout();
    }
    // Three different texts give three entries, so the first load wrote the cache for the second
    // store to use.
    EXPECT_EQ(cacheDir.files().size(), 3u);

    // A cache file stands for its text: give b.obj's entry the fan's geometry and
    // the store shows that it read the cache, not the text.
    const MeshCache cache = MeshCache::fromEnvironment();
    const ObjGeometry fan = parse(kFan);
    ASSERT_TRUE(cache.store(kQuad, fan));
    MeshStore store;
    testing::internal::CaptureStdout();
    store.loadAssets();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(
        sameGeometry(store.get("b")->getVertices(), store.get("b")->getIndices(), fan.vertices, fan.indices));

    // Edited text misses the cache and is parsed.
    fixture.assets.write("meshes/b.obj", std::string(kQuad) + "# edited\n");
    MeshStore edited;
    testing::internal::CaptureStdout();
    edited.loadAssets();
    testing::internal::GetCapturedStdout();
    const ObjGeometry quad = parse(kQuad);
    EXPECT_TRUE(sameGeometry(edited.get("b")->getVertices(), edited.get("b")->getIndices(), quad.vertices,
                             quad.indices));
    // The entries are those of a, c, the old b and the edited b: new text adds a file and leaves
    // the old one. The edit is only an OBJ comment, so the geometry is still the quad's.
    EXPECT_EQ(cacheDir.files().size(), 4u);
}

TEST(MeshStoreLoading, DamagedCacheFileIsIgnoredAndRewritten)
{
    MeshFixture fixture;
    CacheDir cacheDir;
    const MeshCache cache = MeshCache::fromEnvironment();
    const ObjGeometry fan = parse(kFan);
    ASSERT_TRUE(cache.store(kFan, fan));
    const std::string path = cache.pathFor(kFan);
    const std::string good = readFile(path);
    // Cutting five bytes off leaves the start of the file intact, so the damage shows only towards
    // its end.
    writeFile(path, good.substr(0, good.size() - 5));

    MeshStore store;
    testing::internal::CaptureStdout();
    store.loadAssets();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(
        sameGeometry(store.get("c")->getVertices(), store.get("c")->getIndices(), fan.vertices, fan.indices));
    // Whole-file equality also requires that storing the same text and geometry twice gives
    // identical bytes.
    EXPECT_EQ(readFile(path), good);
}

TEST(MeshStoreLoading, SameMeshesAndOutputAsLoadingOneByOne)
{
    MeshFixture fixture;
    CacheDir cacheDir;
    std::vector<std::string> files;
    fsys::listDirectoryFiles("meshes/", files);
    // Twice: once parsing, once from the cache.
    for (int pass = 0; pass < 2; ++pass) {
        MeshStore store;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        store.loadAssets();
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(err, "");
        std::string expected;
        // The printed line holds the source expression and not the file name, so this checks the
        // number and wording of the lines, not their order.
        for (size_t i = 0; i < files.size(); ++i)
            expected += "mesh = loadWavefrontObj(meshDir + file) took N ms\n";
        EXPECT_EQ(std::regex_replace(out, std::regex("[0-9]+ ms"), "N ms"), expected);
        for (const std::string& file : files) {
            // Runs after the capture has ended, so a line printed by this load can't get into the
            // compared output.
            const std::unique_ptr<Mesh> alone = loadWavefrontObj("meshes/" + file);
            const Mesh* loaded = store.get(fsys::extractBasename(file));
            EXPECT_TRUE(sameGeometry(loaded->getVertices(), loaded->getIndices(), alone->getVertices(),
                                     alone->getIndices()))
                << file << " pass " << pass;
        }
    }
}

TEST(MeshStoreLoadingDeathTest, ParseErrorComesAfterTheFilesBeforeIt)
{
    // No GL context here: the child makes its own, as threads do not survive the fork.
    TempDir assets;
    assets.write("meshes/a.obj", kTriangle);
    assets.write("meshes/b.obj", "v 0 0 0\nf 1 2\n");
    assets.write("meshes/c.obj", kFan);
    fsys::setAssetSource(fsys::SOURCE_DIR, assets.str());
    CacheDir cacheDir;
    std::vector<std::string> files;
    fsys::listDirectoryFiles("meshes/", files);
    size_t broken = 0;
    // The listing order is not assumed. With a, b, c broken is 1 and one timing line is expected;
    // with c, a, b it is 2. The loop ends because b.obj was written above.
    while (files[broken] != "b.obj")
        ++broken;
    // Every file before the broken one printed its line, then the error ends the run.
    std::string before;
    // Parentheses and plus are escaped because this text becomes part of a regular expression.
    // With the ^ in front and the error straight after, a line for a file listed after b.obj would
    // break the match, even if a worker had already finished that file.
    for (size_t i = 0; i < broken; ++i)
        before += "mesh = loadWavefrontObj\\(meshDir \\+ file\\) took [0-9]+ ms\n";
    // The timings go to standard output and the error to standard error: one stream here.
    EXPECT_EXIT(
        {
            dup2(fileno(stderr), fileno(stdout));
            GLContext gl;
            MeshStore store;
            store.loadAssets();
        },
        ::testing::ExitedWithCode(1),
        ContainsStdRegex("^" + before + "ERROR: meshes/b.obj:2: a face needs at least three corners"));
}

// Writes a small TGA image whose pixels depend on `seed`.
void writeImage(const TempDir& dir, const std::string& relative, int width, int height, int seed)
{
    // The cast keeps the value modulo 256: x 1, y 2, c 3 and seed 1 give 37 + 22 + 213 + 13 = 285,
    // stored as 29. Neighbouring seeds differ by 13 in each byte, so swapped images would show.
    std::vector<uint8_t> bytes;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                bytes.push_back(static_cast<uint8_t>(x * 37 + y * 11 + c * 71 + seed * 13));
    // Creates the textures directory along with the file, since stb opens the path but makes no
    // directories; the image then replaces the contents.
    dir.write(relative, "");
    // A fatal failure here leaves only this helper; the calling test carries on.
    ASSERT_TRUE(stbi_write_tga(dir.str(relative).c_str(), width, height, 4, bytes.data()));
}

std::vector<uint8_t> textureLevels(GLuint texture, int width, int height)
{
    std::vector<uint8_t> all;
    glBindTexture(GL_TEXTURE_2D, texture);
    // Rows are packed without padding, matching the width * height * 4 buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Halving stops once either side reaches 0: a 33 x 7 texture is read as 33 x 7, 16 x 3 and 8 x
    // 1, and ends at 4 x 0.
    for (int level = 0; width > 0 && height > 0; ++level, width /= 2, height /= 2) {
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
        glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        all.insert(all.end(), pixels.begin(), pixels.end());
    }
    return all;
}

TEST(TextureStoreLoading, SameTexturesAndLogLinesAsLoadingOneByOne)
{
    GLContext gl;
    TempDir assets;
    // Square, odd, tall, very flat and single-pixel sizes, so mipmap halving meets uneven and
    // early-ending sides.
    const int sizes[][2] = {{16, 16}, {33, 7}, {64, 32}, {5, 40}, {128, 2}, {1, 1}};
    for (int i = 0; i < 6; ++i)
        writeImage(assets, "textures/image" + std::to_string(i) + ".tga", sizes[i][0], sizes[i][1], i);
    fsys::setAssetSource(fsys::SOURCE_DIR, assets.str());
    std::vector<std::string> files;
    fsys::listDirectoryFiles("textures/", files);

    testing::internal::CaptureStderr();
    TextureStore store;
    EXPECT_EQ(store.loadTextureAssets(), 6);
    const std::string threaded = testing::internal::GetCapturedStderr();

    testing::internal::CaptureStderr();
    std::vector<std::unique_ptr<Texture>> alone;
    // Follows the listing order, so equal logs mean the threaded load also reports in that order.
    for (const std::string& file : files)
        alone.push_back(std::make_unique<Texture>(true, true, GL_SRGB8_ALPHA8, "textures/" + file));
    const std::string sequential = testing::internal::GetCapturedStderr();
    EXPECT_EQ(threaded, sequential);
    // Two empty logs would also be equal; this makes sure that lines were captured at all.
    EXPECT_NE(sequential.find("Loading texture 'textures/image5.tga'"), std::string::npos);

    for (size_t i = 0; i < files.size(); ++i) {
        // Looks up by the name the separately loaded texture carries, so the store's key has to
        // agree with it.
        Texture* loaded = store.get(alone[i]->name);
        EXPECT_EQ(loaded->width, alone[i]->width);
        EXPECT_EQ(loaded->height, alone[i]->height);
        EXPECT_EQ(textureLevels(loaded->id(), loaded->width, loaded->height),
                  textureLevels(alone[i]->id(), alone[i]->width, alone[i]->height))
            << files[i];
    }
}

TEST(TextureStoreLoadingDeathTest, UndecodableImageFailsAfterTheImagesBeforeIt)
{
    TempDir assets;
    for (int i = 0; i < 3; ++i)
        writeImage(assets, "textures/image" + std::to_string(i) + ".tga", 8, 8, i);
    // Replaces a valid image, leaving its neighbours decodable.
    assets.write("textures/image1.tga", "not an image");
    fsys::setAssetSource(fsys::SOURCE_DIR, assets.str());
    std::vector<std::string> files;
    fsys::listDirectoryFiles("textures/", files);
    std::string expected;
    // The failing image's own loading line is expected too, because it comes before the error; the
    // loop stops after adding it. In the order 0, 1, 2 that makes two lines, and image2 must not
    // appear before the error.
    for (const std::string& file : files) {
        expected += "Loading texture 'textures/" + file + "'\n";
        if (file == "image1.tga")
            break;
    }
    // No redirection is needed here, as the log lines and the error both go to standard error, the
    // stream EXPECT_EXIT matches.
    EXPECT_EXIT(
        {
            GLContext gl;
            TextureStore store;
            store.loadTextureAssets();
        },
        ::testing::ExitedWithCode(1),
        "^" + expected + "ERROR: SOIL: Couldn't load image textures/image1.tga");
}

} // namespace
