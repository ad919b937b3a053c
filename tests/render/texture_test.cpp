// Textures on a real GL context: what reaches the GL after decoding, flipping and
// repacking, read back from the texture objects; and the texture store.
#include "fsys/source.h"
#include "render/texture.h"
#include "support/gl_context.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Pixel = std::function<std::vector<uint8_t>(int x, int y)>;

// Writes a width x height image (top row first) with stb_image_write in the format of the
// extension (.tga or .bmp) and answers its bytes.
std::vector<uint8_t> writeImage(const TempDir& dir, const std::string& relative, int width, int height,
                                int channels, const Pixel& pixel)
{
    // The pixel function is called with x running fastest and y = 0 as the top row, so bytes holds
    // tightly packed rows without padding.
    std::vector<uint8_t> bytes;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (uint8_t b : pixel(x, y))
                bytes.push_back(b);
    // Fails when the pixel function answers a number of bytes other than channels, because the
    // writers below take the data size from width, height and channels.
    EXPECT_EQ(bytes.size(), static_cast<size_t>(width) * height * channels);
    dir.write(relative, ""); // creates the directory
    const bool bmp = relative.ends_with(".bmp");
    const std::string path = dir.str(relative);
    // The stb writers answer 0 on failure. A name that doesn't end in .bmp is written as TGA.
    EXPECT_TRUE(bmp ? stbi_write_bmp(path.c_str(), width, height, channels, bytes.data())
                    : stbi_write_tga(path.c_str(), width, height, channels, bytes.data()));
    // These are the bytes given to the writer, not the file read back, so tests compare the
    // texture with the source pixels.
    return bytes;
}

std::vector<uint8_t> readTexture(GLenum target, GLenum format, size_t bytes)
{
    // The caller's size has to match level 0 in the given format, since glGetTexImage learns
    // nothing about the length of the vector.
    std::vector<uint8_t> pixels(bytes);
    // With the default pack alignment of 4, GL would pad rows such as 5 RGB pixels from 15 to 16
    // bytes and write past the tight buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Reads whatever is bound to target on the active unit. The 2D tests call this right after the
    // constructor, so they rely on it leaving the new texture bound.
    glGetTexImage(target, 0, format, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

class TextureTest : public testing::Test {
protected:
    // Image names in the tests are relative to the temporary directory. str() ends in a slash
    // here.
    void SetUp() override { fsys::setAssetSource(fsys::SOURCE_DIR, dir.str()); }
    // The context is a fixture member and the textures are locals of the test bodies, so the
    // textures are deleted while it still exists.
    GLContext gl;
    TempDir dir;
};

TEST_F(TextureTest, FlipsRowsAroundTheMiddle)
{
    // An odd height has a middle row that must stay where it is, an even one has none. Flipped at
    // height 5, row 0 comes from image row 4 and row 2 from row 2.
    for (int height : {5, 4}) {
        for (bool flip : {true, false}) {
            SCOPED_TRACE("height " + std::to_string(height) + (flip ? " flipped" : " unflipped"));
            const int width = 3;
            const std::vector<uint8_t> image =
                writeImage(dir, "rows.tga", width, height, 4, [](int x, int y) {
                    // Red tells the column and green the row, so a misplaced row differs in every
                    // pixel. The largest value, 4 * 20 = 80, fits a byte.
                    return std::vector<uint8_t>{static_cast<uint8_t>(x * 10), static_cast<uint8_t>(y * 20), 7,
                                                255};
                });
            Texture texture(flip, false, GL_RGBA, "rows.tga");
            EXPECT_EQ(texture.name, "rows");
            EXPECT_EQ(texture.width, width);
            EXPECT_EQ(texture.height, height);
            const std::vector<uint8_t> stored = readTexture(GL_TEXTURE_2D, GL_RGBA, image.size());
            const size_t rowBytes = width * 4;
            for (int row = 0; row < height; ++row) {
                // GL answers texture row 0 first. Unflipped, that is the top row of the image.
                const int source = flip ? height - 1 - row : row;
                EXPECT_TRUE(std::equal(stored.begin() + row * rowBytes, stored.begin() + (row + 1) * rowBytes,
                                       image.begin() + source * rowBytes))
                    << "texture row " << row;
            }
            EXPECT_NO_GL_ERROR();
        }
    }
}

TEST_F(TextureTest, ThreeChannelImagesOfAnyWidthUploadIntact)
{
    for (const char* file : {"odd.bmp", "odd.tga"}) {
        // Rows of 15, 21 and 3 bytes: none is a multiple of 4, so an upload that read tight rows
        // with an alignment of 4 would skew every row after the first.
        for (int width : {5, 7, 1}) {
            SCOPED_TRACE(std::string(file) + " width " + std::to_string(width));
            const int height = 3;
            const std::vector<uint8_t> image = writeImage(dir, file, width, height, 3, [](int x, int y) {
                // The offsets 1, 2 and 3 keep the channels apart even at pixel 0,0, so swapped red
                // and blue would show.
                return std::vector<uint8_t>{static_cast<uint8_t>(x * 30 + 1),
                                            static_cast<uint8_t>(y * 40 + 2),
                                            static_cast<uint8_t>(x + y + 3)};
            });
            // Set explicitly so that the query after the upload has a known value to compare with.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            Texture texture(false, true, GL_RGB, file);
            GLint alignment = 0;
            glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
            EXPECT_EQ(alignment, 4) << "the upload restores the unpack alignment";
            // Nothing is flipped here, so the whole image can be compared at once.
            EXPECT_EQ(readTexture(GL_TEXTURE_2D, GL_RGB, image.size()), image);
            EXPECT_NO_GL_ERROR();
        }
    }
}

TEST_F(TextureTest, LookupImagesRepackIntoACube)
{
    // A larger image than needed: only its first 1024 columns and 32 rows are read.
    for (auto [width, height] : {std::pair{1024, 32}, std::pair{1030, 34}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        // A column number up to 1029 needs two bytes: red holds the low one and green the high
        // one, so column 1023 is stored as 255, 3. Blue holds the row.
        const Pixel pixel = [](int x, int y) {
            return std::vector<uint8_t>{static_cast<uint8_t>(x & 255), static_cast<uint8_t>(x >> 8),
                                        static_cast<uint8_t>(y), 255};
        };
        writeImage(dir, "lut/grade.tga", width, height, 4, pixel);
        // A cube of 32 takes an image 32 * 32 = 1024 wide and 32 high. In the 1030 wide image a
        // row step of 1024 instead of the real width would shift every row after the first.
        Texture3D lookup(32, false, GL_RGBA, "lut/grade.tga");
        EXPECT_EQ(lookup.name, "grade");
        glBindTexture(GL_TEXTURE_3D, lookup.id());
        GLint depth = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_3D, 0, GL_TEXTURE_DEPTH, &depth);
        EXPECT_EQ(depth, 32);
        const std::vector<uint8_t> cube = readTexture(GL_TEXTURE_3D, GL_RGBA, 32 * 32 * 32 * 4);
        auto texel = [&](int x, int y, int z) {
            // Texels lie x first, then y, then z. Texel 8,1,7 is number (7 * 32 + 1) * 32 + 8 =
            // 7208, at byte 28832.
            const uint8_t* t = &cube[((z * 32 + y) * 32 + x) * 4];
            return std::vector<uint8_t>(t, t + 4);
        };
        // A literal value pins the layout independently of the formula in the loop: column 1 * 32
        // + 8 = 40 of image row 7.
        EXPECT_EQ(texel(8, 1, 7), (std::vector<uint8_t>{40, 0, 7, 255}));
        // Image row z holds slice z, with the slice's rows side by side in it. ASSERT stops at the
        // first wrong texel instead of reporting up to 32768 of them.
        for (int z = 0; z < 32; ++z)
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x)
                    ASSERT_EQ(texel(x, y, z), pixel(y * 32 + x, z)) << x << "," << y << "," << z;
        EXPECT_NO_GL_ERROR();
    }
}

TEST_F(TextureTest, BindUsesTheGivenUnitAndTarget)
{
    writeImage(dir, "a.tga", 2, 2, 4, [](int, int) { return std::vector<uint8_t>{1, 2, 3, 4}; });
    // A cube of size 2 needs an image 2 * 2 = 4 wide and 2 high.
    writeImage(dir, "lut.tga", 4, 2, 4, [](int, int) { return std::vector<uint8_t>{1, 2, 3, 4}; });
    Texture flat(true, false, GL_RGBA, "a.tga");
    Texture3D cube(2, false, GL_RGBA, "lut.tga");
    flat.bind(GL_TEXTURE0 + 3);
    cube.bind(GL_TEXTURE0 + 5);
    GLint bound = 0;
    // The binding queries answer for the active unit, so each unit is selected before it is asked.
    glActiveTexture(GL_TEXTURE0 + 3);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), flat.id());
    glActiveTexture(GL_TEXTURE0 + 5);
    glGetIntegerv(GL_TEXTURE_BINDING_3D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), cube.id());
    glActiveTexture(GL_TEXTURE0);
}

TEST_F(TextureTest, DestructionFreesTheGLTexture)
{
    writeImage(dir, "a.tga", 2, 2, 4, [](int, int) { return std::vector<uint8_t>{1, 2, 3, 4}; });
    GLuint flatId = 0;
    GLuint cubeId = 0;
    {
        Texture flat(true, false, GL_RGBA, "a.tga");
        // A cube of size 1 needs a single pixel, so the 2x2 image serves both textures.
        Texture3D cube(1, false, GL_RGBA, "a.tga");
        // The names are copied out because the objects are gone when they are tested again.
        flatId = flat.id();
        cubeId = cube.id();
        EXPECT_TRUE(glIsTexture(flatId));
        EXPECT_TRUE(glIsTexture(cubeId));
    }
    // The fixture's context is still current, so a false answer means the name was deleted and not
    // that the context went away.
    EXPECT_FALSE(glIsTexture(flatId));
    EXPECT_FALSE(glIsTexture(cubeId));
}

TEST_F(TextureTest, StoreLoadsEveryImageAsMipmappedSrgb)
{
    writeImage(dir, "textures/stone.tga", 8, 4, 4, [](int, int) {
        return std::vector<uint8_t>{9, 9, 9, 255};
    });
    // Shares the name stone with the TGA but is 16 wide instead of 8, so the width tells which of
    // the two the store kept.
    writeImage(dir, "textures/stone.bmp", 16, 2, 3, [](int, int) { return std::vector<uint8_t>{9, 9, 9}; });
    writeImage(dir, "textures/wood.tga", 4, 4, 3, [](int, int) { return std::vector<uint8_t>{5, 6, 7}; });
    std::vector<std::string> listing;
    fsys::listDirectoryFiles("textures/", listing);
    // The order of a directory listing isn't fixed, so the expected winner is worked out from the
    // listing: the later file replaces the earlier one.
    const bool bmpLast = std::find(listing.begin(), listing.end(), "stone.bmp") >
        std::find(listing.begin(), listing.end(), "stone.tga");

    TextureStore store;
    // Counts the files loaded, not the distinct names: three files give the two names stone and
    // wood.
    EXPECT_EQ(store.loadTextureAssets(), 3);
    Texture* stone = store.get("stone");
    EXPECT_EQ(stone->width, bmpLast ? 16 : 8);
    Texture* wood = store.get("wood");
    wood->bind(GL_TEXTURE0);
    GLint value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &value);
    EXPECT_EQ(value, GL_SRGB8_ALPHA8);
    // A 4x4 image has levels of 4, 2 and 1 pixels, so level 2 is the last of a full chain.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 2, GL_TEXTURE_WIDTH, &value);
    EXPECT_EQ(value, 1) << "a full mipmap chain";
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &value);
    EXPECT_EQ(value, GL_LINEAR_MIPMAP_LINEAR);
    // A 3-channel file decoded as RGBA gets an opaque alpha.
    const std::vector<uint8_t> texels = readTexture(GL_TEXTURE_2D, GL_RGBA, 4 * 4 * 4);
    // The bytes come back as stored; reading an sRGB texture this way doesn't convert them to
    // linear values.
    EXPECT_EQ(std::vector<uint8_t>(texels.begin(), texels.begin() + 4), (std::vector<uint8_t>{5, 6, 7, 255}));
}

using TextureDeathTest = TextureTest;

TEST_F(TextureDeathTest, UndecodableFilesAndMissingNamesAreFatal)
{
    writeImage(dir, "textures/good.tga", 2, 2, 4, [](int, int) { return std::vector<uint8_t>{1, 2, 3, 4}; });
    // The loader tries each file in the directory whatever its extension, so a stray text file
    // ends the program.
    dir.write("textures/readme.txt", "not an image\n");
    TextureStore store;
    EXPECT_EXIT(store.loadTextureAssets(), testing::ExitedWithCode(1),
                "ERROR: SOIL: Couldn't load image textures/readme.txt");
    // The load above ran in a child process, so this store is still empty and doesn't know good
    // although its image exists.
    EXPECT_EXIT(store.get("good"), testing::ExitedWithCode(1), "ERROR: Couldn't find texture good");
    // The .* takes up the temporary directory in front of the name. A missing file has a different
    // message from one that can't be decoded.
    EXPECT_EXIT(Texture(true, true, GL_RGBA, "textures/absent.png"), testing::ExitedWithCode(1),
                "ERROR: Couldn't open file .*textures/absent.png");
}

TEST_F(TextureDeathTest, LookupImageSmallerThanTheCubeIsFatal)
{
    const Pixel grey = [](int, int) { return std::vector<uint8_t>{128, 128, 128, 255}; };
    // Each image falls short in one dimension alone: this one lacks 24 columns, the next one a
    // single row.
    writeImage(dir, "narrow.tga", 1000, 32, 4, grey);
    writeImage(dir, "short.tga", 1024, 31, 4, grey);
    EXPECT_EXIT(Texture3D(32, false, GL_RGBA, "narrow.tga"), testing::ExitedWithCode(1),
                "ERROR: Lookup image narrow.tga is 1000x32 pixels, smaller than the 1024x32 needed");
    EXPECT_EXIT(Texture3D(32, false, GL_RGBA, "short.tga"), testing::ExitedWithCode(1),
                "ERROR: Lookup image short.tga is 1024x31 pixels");
    // Size 0 would need an image of 0x0 pixels, which any image satisfies, so it has a check of
    // its own.
    EXPECT_EXIT(Texture3D(0, false, GL_RGBA, "short.tga"), testing::ExitedWithCode(1),
                "ERROR: Lookup texture short.tga: cube size 0 must be positive");
}

} // namespace
