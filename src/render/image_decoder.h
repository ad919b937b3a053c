// Image files in memory decoded to 8-bit pixels with a chosen channel count,
// rows top first. PNG through libpng, JPEG through libjpeg-turbo; BMP, TGA and
// Radiance HDR (tone-mapped with gamma 2.2) through stb_image; PSD (the merged
// image of an RGB document) and DDS (uncompressed 24/32-bit, DXT1 to DXT5, cube
// maps as six faces stacked downwards, mipmaps skipped) are read here, with
// libsquish for DXT blocks.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

struct ImagePixels {
    std::unique_ptr<unsigned char[]> bytes; // width * height * channels
    int width = 0;
    int height = 0;
};

// Limits of a decodable image: no side above kMaxImageSide pixels and no more
// than kMaxImagePixels in all. The side limit is above any GL's texture limit,
// so an image the GL cannot hold reaches the texture code, which says so.
inline constexpr int kMaxImageSide = 65536;
inline constexpr long long kMaxImagePixels = 1LL << 26;

// Decodes `size` bytes to `channels` (3: RGB, 4: RGBA; a missing alpha is 255,
// an alpha dropped is lost) into `out`. Answers false, leaving `out` alone, for
// data of no known format, damaged or truncated data and images over the limits.
bool decodeImageBytes(const unsigned char* data, size_t size, int channels, ImagePixels& out);
// The same, with the reason when it fails: the decoder's own words (libpng,
// turbojpeg, stb_image) or what the engine's own readers found.
bool decodeImageBytes(const unsigned char* data, size_t size, int channels, ImagePixels& out,
                      std::string& reason);
