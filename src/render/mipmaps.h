// Mipmap chains made on the CPU, so that they can be built on worker threads
// beside the image decode instead of by the GL on the main thread (a software
// GL compiles a blit program for that, which dominates texture loading).
#pragma once

#include <cstdint>
#include <vector>

// One level of a chain: width * height * channels bytes, rows as the image's.
struct MipLevel {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes;
};

// Levels 1 and below of a `width` x `height` image of 8-bit channels (1 to 4;
// with `srgb`, every channel but a fourth one is sRGB-encoded), down to 1 x 1.
// Each level halves the one above it (rounding down, never below 1) by linear
// filtering at the new texel centres, as a GL's mipmap generation does:
// the mean of 2 x 2 texels for even sizes. sRGB channels are filtered as linear
// light and encoded again, rounded to the nearest code. Empty for a 1 x 1 image.
std::vector<MipLevel> buildMipChain(const uint8_t* pixels, int width, int height, int channels, bool srgb);
