// The image decoder on files made in memory: every format the texture store reads,
// the forced channel counts, DDS layouts, and the refusals of damaged or huge data.
#include "render/image_decoder.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void appendTo(void* context, void* data, int size)
{
    auto* out = static_cast<Bytes*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// A 3 x 2 picture, top row first, with a different alpha per pixel.
Bytes sourcePixels(int channels)
{
    Bytes pixels;
    for (int i = 0; i < 6; ++i) {
        const uint8_t pixel[4] = {static_cast<uint8_t>(40 * i), static_cast<uint8_t>(255 - 30 * i), 77,
                                  static_cast<uint8_t>(250 - 40 * i)};
        pixels.insert(pixels.end(), pixel, pixel + channels);
    }
    return pixels;
}

// What decoding sourcePixels(stored) with `forced` channels must give.
Bytes expectedPixels(int stored, int forced)
{
    const Bytes source = sourcePixels(4);
    Bytes out;
    for (int i = 0; i < 6; ++i)
        for (int c = 0; c < forced; ++c)
            out.push_back(c == 3 && stored == 3 ? 255 : source[i * 4 + c]);
    return out;
}

Bytes decodeOk(const Bytes& file, int channels, int width, int height)
{
    ImagePixels image;
    EXPECT_TRUE(decodeImageBytes(file.data(), file.size(), channels, image));
    EXPECT_EQ(image.width, width);
    EXPECT_EQ(image.height, height);
    if (!image.bytes)
        return {};
    return Bytes(image.bytes.get(), image.bytes.get() + size_t(image.width) * image.height * channels);
}

bool decodes(const Bytes& file, int channels = 4)
{
    ImagePixels image;
    return decodeImageBytes(file.data(), file.size(), channels, image);
}

void put32(Bytes& out, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A DDS header; the pixel data is appended by the caller.
Bytes ddsHeader(uint32_t width, uint32_t height, const char* fourCC, uint32_t bitCount, bool alpha,
                uint32_t mipmaps = 1, bool cubemap = false)
{
    Bytes out(128, 0);
    std::memcpy(out.data(), "DDS ", 4);
    put32(out, 4, 124);
    put32(out, 8, 0x1 | 0x2 | 0x4 | 0x1000 | (mipmaps > 1 ? 0x20000 : 0));
    put32(out, 12, height);
    put32(out, 16, width);
    put32(out, 28, mipmaps);
    put32(out, 76, 32);
    put32(out, 80, (fourCC ? 0x4 : 0x40) | (alpha ? 0x1 : 0));
    if (fourCC)
        std::memcpy(out.data() + 84, fourCC, 4);
    put32(out, 88, bitCount);
    put32(out, 92, 0xff0000);
    put32(out, 96, 0xff00);
    put32(out, 100, 0xff);
    put32(out, 104, alpha ? 0xff000000u : 0);
    put32(out, 108, 0x1000 | (mipmaps > 1 ? 0x400008 : 0));
    put32(out, 112, cubemap ? 0xfe00 : 0);
    return out;
}

// A DXT1 block of one 5:6:5 colour (all indices 0).
void appendDxt1Block(Bytes& out, uint16_t colour)
{
    const uint8_t block[8] = {
        static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8), 0, 0, 0, 0, 0, 0};
    out.insert(out.end(), block, block + 8);
}

} // namespace

TEST(ImageDecoder, LosslessFormatsGiveTheStoredPixelsWithTheForcedChannels)
{
    using Writer = int (*)(stbi_write_func*, void*, int, int, int, const void*);
    const struct {
        const char* format;
        Writer write;
    } formats[] = {
        {"png",
         [](stbi_write_func* f, void* c, int w, int h, int n, const void* p) {
             return stbi_write_png_to_func(f, c, w, h, n, p, w * n);
         }},
        {"bmp", stbi_write_bmp_to_func},
        {"tga", stbi_write_tga_to_func},
    };
    for (const auto& format : formats) {
        for (int stored : {3, 4}) {
            for (int forced : {3, 4}) {
                SCOPED_TRACE(std::string(format.format) + " stored " + std::to_string(stored) + " forced " +
                             std::to_string(forced));
                Bytes file;
                ASSERT_TRUE(format.write(appendTo, &file, 3, 2, stored, sourcePixels(stored).data()));
                EXPECT_EQ(decodeOk(file, forced, 3, 2), expectedPixels(stored, forced));
            }
        }
    }
}

TEST(ImageDecoder, OneColourRunLengthTgaOfAnySizeDecodes)
{
    // The best a 24-bit TGA compresses: 128 pixels in 4 bytes.
    const Bytes flat(512 * 512 * 3, 90);
    Bytes tga;
    ASSERT_TRUE(stbi_write_tga_to_func(appendTo, &tga, 512, 512, 3, flat.data()));
    ASSERT_LT(tga.size(), flat.size() / 64) << "written with runs";
    EXPECT_EQ(decodeOk(tga, 3, 512, 512), flat);
}

TEST(ImageDecoder, JpegAndHdrDecode)
{
    // A flat colour survives JPEG at full quality within a step or two.
    Bytes jpeg;
    const Bytes flat(16 * 8 * 3, 0);
    Bytes grey = flat;
    for (size_t i = 0; i < grey.size(); i += 3)
        grey[i] = 200, grey[i + 1] = 100, grey[i + 2] = 50;
    ASSERT_TRUE(stbi_write_jpg_to_func(appendTo, &jpeg, 16, 8, 3, grey.data(), 100));
    const Bytes decoded = decodeOk(jpeg, 4, 16, 8);
    ASSERT_EQ(decoded.size(), 16u * 8 * 4);
    for (size_t i = 0; i < decoded.size(); i += 4) {
        EXPECT_NEAR(decoded[i], 200, 2);
        EXPECT_NEAR(decoded[i + 1], 100, 2);
        EXPECT_NEAR(decoded[i + 2], 50, 2);
        EXPECT_EQ(decoded[i + 3], 255);
    }

    // Radiance HDR is tone-mapped with gamma 2.2; 1.0 and above is white.
    Bytes hdr;
    const float radiance[2 * 3] = {1.0f, 4.0f, 0.25f, 0.0f, 0.5f, 1.0f};
    ASSERT_TRUE(stbi_write_hdr_to_func(appendTo, &hdr, 2, 1, 3, radiance));
    const auto mapped = [](float v) { return static_cast<int>(std::pow(v, 1 / 2.2f) * 255 + 0.5f); };
    EXPECT_EQ(
        decodeOk(hdr, 3, 2, 1),
        (Bytes{255, 255, static_cast<uint8_t>(mapped(0.25f)), 0, static_cast<uint8_t>(mapped(0.5f)), 255}));
    // Rows of 8 to 32767 pixels are written as runs.
    std::vector<float> ramp;
    for (int i = 0; i < 3 * 16 * 2; ++i)
        ramp.push_back(i % 3 == 0 ? 0.5f : (i / 3) / 32.0f);
    Bytes runs;
    ASSERT_TRUE(stbi_write_hdr_to_func(appendTo, &runs, 16, 2, 3, ramp.data()));
    const Bytes rows = decodeOk(runs, 4, 16, 2);
    ASSERT_EQ(rows.size(), 16u * 2 * 4);
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(rows[i * 4], mapped(0.5f)) << i;
        EXPECT_NEAR(rows[i * 4 + 1], mapped(i / 32.0f), 1) << i; // RGBE keeps 8 bits of mantissa
        EXPECT_EQ(rows[i * 4 + 3], 255);
    }
}

// A PSD of an RGB document, 8 bits a channel, `channels` planes of `planes` bytes.
Bytes psd(uint32_t width, uint32_t height, int channels, bool packed, const Bytes& planes)
{
    Bytes out = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(channels)};
    for (uint32_t v : {height, width})
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<uint8_t>(v >> shift));
    out.insert(out.end(), {0, 8, 0, 3}); // depth, RGB
    out.insert(out.end(), 12, 0);        // empty mode data, resources, layers
    out.insert(out.end(), {0, packed ? uint8_t{1} : uint8_t{0}});
    if (packed)
        out.insert(out.end(), height * channels * 2, 0); // row lengths
    out.insert(out.end(), planes.begin(), planes.end());
    return out;
}

TEST(ImageDecoder, PsdKeepsTheStoredColoursOfTranslucentPixels)
{
    // Planes R, G, B, A of two pixels; the second is translucent and unmatted.
    const Bytes raw = psd(2, 1, 4, false, {10, 20, 30, 40, 50, 60, 255, 100});
    EXPECT_EQ(decodeOk(raw, 4, 2, 1), (Bytes{10, 30, 50, 255, 20, 40, 60, 100}));
    // PackBits, no alpha plane: red a run of two and a literal, green a no-op and
    // a run of three, blue a run of three.
    const Bytes packed = psd(3, 1, 3, true, {255, 7, 0, 8, 128, 254, 9, 254, 0});
    EXPECT_EQ(decodeOk(packed, 4, 3, 1), (Bytes{7, 9, 0, 255, 7, 9, 0, 255, 8, 9, 0, 255}));
    EXPECT_FALSE(decodes(Bytes(raw.begin(), raw.end() - 1)));
}

TEST(ImageDecoder, UncompressedDdsIsReadFromBgrOrder)
{
    Bytes bgr = ddsHeader(2, 1, nullptr, 24, false);
    bgr.insert(bgr.end(), {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(decodeOk(bgr, 4, 2, 1), (Bytes{3, 2, 1, 255, 6, 5, 4, 255}));

    Bytes bgra = ddsHeader(2, 1, nullptr, 32, true);
    bgra.insert(bgra.end(), {1, 2, 3, 9, 4, 5, 6, 8});
    EXPECT_EQ(decodeOk(bgra, 4, 2, 1), (Bytes{3, 2, 1, 9, 6, 5, 4, 8}));
    EXPECT_EQ(decodeOk(bgra, 3, 2, 1), (Bytes{3, 2, 1, 6, 5, 4}));
}

TEST(ImageDecoder, DxtBlocksFillTheImageAndClipAtItsEdges)
{
    // 6 x 5 pixels: 2 x 2 blocks, the right and bottom ones hanging over.
    Bytes dxt1 = ddsHeader(6, 5, "DXT1", 0, false);
    const uint16_t colours[4] = {0xf800, 0x07e0, 0x001f, 0xffff}; // red, green, blue, white
    for (uint16_t colour : colours)
        appendDxt1Block(dxt1, colour);
    const Bytes pixels = decodeOk(dxt1, 3, 6, 5);
    ASSERT_EQ(pixels.size(), 6u * 5 * 3);
    const uint8_t expected[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(pixels[(y * 6 + x) * 3 + c], expected[(y / 4) * 2 + x / 4][c]) << x << "," << y;

    // DXT5: explicit alpha end points, every index 1 picks the second one.
    Bytes dxt5 = ddsHeader(4, 4, "DXT5", 0, true);
    const uint8_t alphaBlock[8] = {10, 200, 0x49, 0x92, 0x24, 0x49, 0x92, 0x24};
    dxt5.insert(dxt5.end(), alphaBlock, alphaBlock + 8);
    appendDxt1Block(dxt5, 0xffff);
    const Bytes rgba = decodeOk(dxt5, 4, 4, 4);
    for (size_t i = 0; i < rgba.size(); i += 4)
        EXPECT_EQ(rgba[i + 3], 200);
}

TEST(ImageDecoder, DdsCubeMapStacksFacesPastTheirMipmaps)
{
    // 8 x 8 faces with mipmaps 8, 4, 2, 1: blocks 2x2, 1, 1, 1 per face.
    Bytes cube = ddsHeader(8, 8, "DXT1", 0, false, 4, true);
    for (int face = 0; face < 6; ++face) {
        const uint16_t colour = static_cast<uint16_t>(face << 11); // red levels 0..5 of 31
        for (int block = 0; block < 4; ++block)
            appendDxt1Block(cube, colour);
        for (int level = 1; level < 4; ++level)
            appendDxt1Block(cube, 0xffff); // never shown
    }
    const Bytes pixels = decodeOk(cube, 3, 8, 48);
    ASSERT_EQ(pixels.size(), 8u * 48 * 3);
    for (int face = 0; face < 6; ++face) {
        const int red = (face << 3) | (face >> 2); // 5-bit value widened to 8 bits
        EXPECT_EQ(pixels[(face * 8 + 7) * 8 * 3 + 7 * 3], red) << "face " << face;
        EXPECT_EQ(pixels[(face * 8) * 8 * 3 + 1], 0) << "face " << face;
    }
    Bytes truncated(cube.begin(), cube.end() - 1);
    EXPECT_FALSE(decodes(truncated));
}

TEST(ImageDecoder, RefusesWhatItCannotDecodeAndLeavesTheOutputAlone)
{
    Bytes png;
    ASSERT_TRUE(stbi_write_png_to_func(appendTo, &png, 3, 2, 4, sourcePixels(4).data(), 12));
    // The PNG header's width and height (big-endian, after the signature and chunk head).
    const auto pngOfSize = [&png](uint32_t width, uint32_t height) {
        Bytes out = png;
        for (int i = 0; i < 4; ++i) {
            out[16 + i] = static_cast<uint8_t>(width >> (24 - 8 * i));
            out[20 + i] = static_cast<uint8_t>(height >> (24 - 8 * i));
        }
        return out;
    };
    // An RLE TGA header for 4000 x 4000 pixels of 24 bits, and one run.
    Bytes tgaOfMillions = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xa0, 0x0f, 0xa0, 0x0f, 24, 0};
    tgaOfMillions.insert(tgaOfMillions.end(), {0xff, 1, 2, 3});
    // An HDR scanline of runs whose first count is zero.
    const std::string hdrText = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 8\n";
    Bytes hdrZeroRun(hdrText.begin(), hdrText.end());
    hdrZeroRun.insert(hdrZeroRun.end(), {2, 2, 0, 8, 0, 0, 0, 0});
    Bytes ddsShort = ddsHeader(4, 4, "DXT1", 0, false);
    Bytes ddsUnknown = ddsHeader(4, 4, "ATI2", 0, false);
    appendDxt1Block(ddsUnknown, 0);
    Bytes ddsMasks = ddsHeader(1, 1, nullptr, 16, false);
    ddsMasks.insert(ddsMasks.end(), {0, 0});
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}},
        {"truncated png", Bytes(png.begin(), png.begin() + png.size() / 2)},
        {"png wider than the side limit", pngOfSize(kMaxImageSide + 1, 1)},
        {"png of too many pixels", pngOfSize(10000, 10000)},
        {"tga of far more pixels than its bytes can hold", tgaOfMillions},
        {"hdr run of length zero", hdrZeroRun},
        {"dds without its blocks", ddsShort},
        {"dds of an unknown compression", ddsUnknown},
        {"dds of 16-bit pixels", ddsMasks},
        {"dds header only", Bytes(ddsShort.begin(), ddsShort.begin() + 64)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ImagePixels image;
        image.width = 7;
        EXPECT_FALSE(decodeImageBytes(c.file.data(), c.file.size(), 4, image));
        EXPECT_EQ(image.width, 7);
        EXPECT_EQ(image.bytes, nullptr);
    }
    ImagePixels image;
    EXPECT_FALSE(decodeImageBytes(png.data(), png.size(), 2, image)) << "only 3 or 4 channels";
}
