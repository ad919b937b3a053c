// Mipmap chains made on the CPU against the ones the GL makes from the same level
// 0, on a real GL context: sizes, and every texel within one code.
#include "fsys/source.h"
#include "render/mipmaps.h"
#include "render/texture.h"
#include "support/gl_context.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> noise(size_t bytes, unsigned seed)
{
    std::vector<uint8_t> result(bytes);
    for (uint8_t& b : result) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    return result;
}

GLenum pixelFormat(int channels)
{
    return channels == 4 ? GL_RGBA : GL_RGB;
}

// The levels below 0 of the texture bound to GL_TEXTURE_2D.
std::vector<MipLevel> readLevels(int channels)
{
    std::vector<MipLevel> levels;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (int i = 1;; ++i) {
        MipLevel level;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, i, GL_TEXTURE_WIDTH, &level.width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, i, GL_TEXTURE_HEIGHT, &level.height);
        if (level.width == 0)
            return levels;
        level.bytes.resize(static_cast<size_t>(level.width) * level.height * channels);
        glGetTexImage(GL_TEXTURE_2D, i, pixelFormat(channels), GL_UNSIGNED_BYTE, level.bytes.data());
        levels.push_back(std::move(level));
    }
}

// What the GL's own mipmap generation makes of `pixels`.
std::vector<MipLevel> glChain(const std::vector<uint8_t>& pixels, int width, int height, int channels,
                              GLenum internalFormat)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), width, height, 0, pixelFormat(channels),
                 GL_UNSIGNED_BYTE, pixels.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    std::vector<MipLevel> levels = readLevels(channels);
    glDeleteTextures(1, &texture);
    return levels;
}

// Our chain of `pixels` has the GL's sizes, and each of our levels made from the
// GL's level above it is the GL's level within one code. (Levels made from our
// own levels may drift further: each level is made from the rounded one above.)
void expectSameChain(const std::vector<uint8_t>& pixels, int width, int height, int channels, bool srgb,
                     const std::vector<MipLevel>& gl)
{
    const std::vector<MipLevel> ours = buildMipChain(pixels.data(), width, height, channels, srgb);
    ASSERT_EQ(ours.size(), gl.size());
    const uint8_t* above = pixels.data();
    for (size_t i = 0; i < gl.size(); ++i) {
        SCOPED_TRACE("level " + std::to_string(i + 1));
        ASSERT_EQ(ours[i].width, gl[i].width);
        ASSERT_EQ(ours[i].height, gl[i].height);
        const MipLevel level = buildMipChain(above, width, height, channels, srgb).front();
        ASSERT_EQ(level.bytes.size(), gl[i].bytes.size());
        // The GL filters in fixed point and encodes sRGB by an approximation, so its
        // rounding goes the other way for some texels; a wrong filter, colour
        // space or row order is off by far more.
        for (size_t b = 0; b < gl[i].bytes.size(); ++b)
            ASSERT_LE(std::abs(level.bytes[b] - gl[i].bytes[b]), 1) << "byte " << b;
        above = gl[i].bytes.data();
        width = gl[i].width;
        height = gl[i].height;
    }
}

class MipmapTest : public testing::Test {
protected:
    GLContext gl;
};

TEST_F(MipmapTest, MatchesTheGLsChainForEverySizeAndFormat)
{
    struct Case {
        int width, height, channels;
        GLenum internalFormat;
    };
    const Case cases[] = {
        {64, 64, 4, GL_SRGB8_ALPHA8}, {64, 36, 4, GL_SRGB8_ALPHA8}, // square; not square, odd below
        {37, 19, 4, GL_SRGB8_ALPHA8}, {1, 9, 4, GL_SRGB8_ALPHA8},   // odd; one column
        {24, 24, 3, GL_SRGB8},        {33, 10, 3, GL_RGB},          // three channels
        {40, 26, 4, GL_RGBA},                                       // linear with alpha
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " format 0x" +
                     std::to_string(c.internalFormat));
        const std::vector<uint8_t> pixels =
            noise(static_cast<size_t>(c.width) * c.height * c.channels, c.width * 31u + c.height);
        const bool srgb = c.internalFormat == GL_SRGB8_ALPHA8 || c.internalFormat == GL_SRGB8;
        expectSameChain(pixels, c.width, c.height, c.channels, srgb,
                        glChain(pixels, c.width, c.height, c.channels, c.internalFormat));
    }
    EXPECT_TRUE(buildMipChain(noise(4, 1).data(), 1, 1, 4, true).empty());
    EXPECT_NO_GL_ERROR();
}

TEST_F(MipmapTest, SrgbChannelsAverageAsLightAndAlphaAsStored)
{
    // Black and white average to half the light: code 188, not 128; alpha 0 and 255 give 128.
    const std::vector<uint8_t> pixels{0, 0, 0, 0, 255, 255, 255, 255};
    const std::vector<MipLevel> chain = buildMipChain(pixels.data(), 2, 1, 4, true);
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_EQ(chain[0].bytes, (std::vector<uint8_t>{188, 188, 188, 128}));
    const std::vector<MipLevel> linear = buildMipChain(pixels.data(), 2, 1, 4, false);
    EXPECT_EQ(linear[0].bytes, (std::vector<uint8_t>{128, 128, 128, 128}));
}

TEST_F(MipmapTest, LoadedTexturesCarryTheChainOfTheirUploadedRows)
{
    // Flipped on load: levels made before the flip would be upside down.
    TempDir dir;
    fsys::setAssetSource(fsys::SOURCE_DIR, dir.str());
    const int width = 16, height = 8;
    const std::vector<uint8_t> image = noise(static_cast<size_t>(width) * height * 4, 7);
    dir.write("textures/n.tga", "");
    ASSERT_TRUE(stbi_write_tga(dir.str("textures/n.tga").c_str(), width, height, 4, image.data()));
    for (bool flip : {true, false}) {
        SCOPED_TRACE(flip ? "flipped" : "unflipped");
        DecodedImage decoded;
        ASSERT_TRUE(decodeTextureFile("textures/n.tga", GL_SRGB8_ALPHA8, flip, true, decoded));
        Texture fromWorker(true, true, GL_SRGB8_ALPHA8, "textures/n.tga", std::move(decoded));
        const std::vector<MipLevel> loaded = readLevels(4);
        std::vector<uint8_t> base(image.size());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, base.data());
        const std::vector<MipLevel> expected = buildMipChain(base.data(), width, height, 4, true);
        ASSERT_EQ(loaded.size(), expected.size());
        for (size_t i = 0; i < loaded.size(); ++i)
            EXPECT_EQ(loaded[i].bytes, expected[i].bytes) << "level " << i + 1;
    }
    EXPECT_NO_GL_ERROR();
}

} // namespace
