/*
 * Builds each mip level from the one above it with a separable linear filter. buildMipChain calls
 * halve until both sides are 1; halve gets the sample positions of each axis from taps, then mixes
 * two texels across and two down for every channel. Colour passes through the shared sRGB tables
 * on the way in and out, while other channels are mixed as stored bytes.
 */
#include "render/mipmaps.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

double srgbToLinear(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Decoding by table, encoding by search among the linear values half way
// between neighbouring codes: exact rounding to the nearest sRGB code.
struct SrgbTables {
    std::array<float, 256> toLinear{};
    std::array<float, 255> midpoints{};
    SrgbTables()
    {
        for (int c = 0; c < 256; ++c)
            toLinear[c] = static_cast<float>(srgbToLinear(c / 255.0));
        for (int c = 0; c < 255; ++c)
            midpoints[c] = static_cast<float>(srgbToLinear((c + 0.5) / 255.0));
    }
    uint8_t encode(float linear) const
    {
        // Counts the midpoints not above the value, which is the code itself: 0 below the first,
        // 255 from the last on. The search relies on the midpoints rising.
        return static_cast<uint8_t>(std::upper_bound(midpoints.begin(), midpoints.end(), linear) -
                                    midpoints.begin());
    }
};

const SrgbTables& srgbTables()
{
    // Built on the first call, which the language makes safe across threads, and only read
    // afterwards.
    static const SrgbTables tables;
    return tables;
}

// Where one axis of the new level samples the old one: texels a and b, mixed by t.
struct Tap {
    int a = 0;
    int b = 0;
    float t = 0.0f;
};

std::vector<Tap> taps(int from, int to)
{
    std::vector<Tap> result(static_cast<size_t>(to));
    for (int i = 0; i < to; ++i) {
        // Maps the centre of new texel i into old texel coordinates. From 4 to 2, i = 0 gives 0.5,
        // an even mix of texels 0 and 1; from 5 to 2 it gives 0.75, so texel 1 weighs three
        // quarters.
        const double x = (i + 0.5) * from / to - 0.5;
        const double floor = std::floor(x);
        const int a = static_cast<int>(floor);
        // The clamp matters for an axis already 1 long, where a + 1 would lie outside the image;
        // both taps then read texel 0.
        result[i] = {std::clamp(a, 0, from - 1), std::clamp(a + 1, 0, from - 1), static_cast<float>(x - floor)};
    }
    return result;
}

MipLevel halve(const uint8_t* pixels, int width, int height, int channels, bool srgb)
{
    const SrgbTables& tables = srgbTables();
    // Channels filtered in linear light, the rest as stored.
    std::array<bool, 4> linearLight{};
    for (int c = 0; c < channels; ++c)
        linearLight[c] = srgb && c < 3;

    MipLevel level;
    level.width = std::max(1, width / 2);
    level.height = std::max(1, height / 2);
    level.bytes.resize(static_cast<size_t>(level.width) * level.height * channels);
    const std::vector<Tap> columns = taps(width, level.width);
    const std::vector<Tap> rows = taps(height, level.height);
    const size_t stride = static_cast<size_t>(width) * channels;
    uint8_t* out = level.bytes.data();
    for (const Tap& row : rows) {
        const uint8_t* top = pixels + row.a * stride;
        const uint8_t* bottom = pixels + row.b * stride;
        for (const Tap& column : columns) {
            for (int c = 0; c < channels; ++c) {
                const size_t left = static_cast<size_t>(column.a) * channels + c;
                const size_t right = static_cast<size_t>(column.b) * channels + c;
                const auto value = [&](uint8_t code) {
                    return linearLight[c] ? tables.toLinear[code] : static_cast<float>(code);
                };
                const float upper = value(top[left]) + (value(top[right]) - value(top[left])) * column.t;
                const float lower =
                    value(bottom[left]) + (value(bottom[right]) - value(bottom[left])) * column.t;
                // An even mix of codes 0 and 255 gives 188 in linear light, but 128 for a channel
                // mixed as stored.
                const float mixed = upper + (lower - upper) * row.t;
                *out++ = linearLight[c] ? tables.encode(mixed)
                                        : static_cast<uint8_t>(std::clamp(std::lround(mixed), 0L, 255L));
            }
        }
    }
    return level;
}

} // namespace

std::vector<MipLevel> buildMipChain(const uint8_t* pixels, int width, int height, int channels, bool srgb)
{
    std::vector<MipLevel> chain;
    while (width > 1 || height > 1) {
        chain.push_back(halve(pixels, width, height, channels, srgb));
        // The next pass reads the level just added. halve has finished with the old pointer before
        // push_back can move the levels.
        pixels = chain.back().bytes.data();
        width = chain.back().width;
        height = chain.back().height;
    }
    return chain;
}
