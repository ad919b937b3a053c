#include "render/image_decoder.h"

#include <png.h>
#include <squish.h>
#include <turbojpeg.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <cstdint>
#include <cstring>

// stb_image only for BMP and TGA, all in this file. PNG and JPEG go to libpng
// and libjpeg-turbo (stb_image's JPEG reader writes past its Huffman tables on
// a damaged file); PSD and HDR are read below (stb_image's removal of a PSD's
// white matte casts negative floats to bytes for colours never matted, and its
// HDR reader loops forever on a run of length zero).
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_FAILURE_USERMSG
#define STBI_MAX_DIMENSIONS kMaxImageSide
#include <stb/stb_image.h>

namespace {

// The most pixels one byte of a complete BMP or TGA file can hold: a TGA run
// of 128 pixels of one-byte colour takes two bytes (BMP packs at most 8 a byte).
constexpr long long kMaxPixelsPerByte = 64;

bool withinLimits(long long width, long long height)
{
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
        width * height <= kMaxImagePixels;
}

// Sets the reason a decoder gives up and answers false.
bool refuse(std::string& reason, std::string text)
{
    reason = std::move(text);
    return false;
}

// withinLimits, with the reason when the size is outside them.
bool checkSize(long long width, long long height, std::string& reason)
{
    if (withinLimits(width, height))
        return true;
    return refuse(reason,
                  "the image is " + std::to_string(width) + " x " + std::to_string(height) +
                      " pixels; the engine takes 1 to " + std::to_string(kMaxImageSide) + " a side and at most " +
                      std::to_string(kMaxImagePixels) + " in all");
}

// Converts tightly packed 4-channel pixels to `channels` (3 or 4).
ImagePixels fromRgba(const unsigned char* rgba, int width, int height, int channels)
{
    const size_t pixels = static_cast<size_t>(width) * height;
    ImagePixels image{std::make_unique_for_overwrite<unsigned char[]>(pixels * channels), width, height};
    for (size_t i = 0; i < pixels; ++i)
        std::memcpy(&image.bytes[i * channels], rgba + i * 4, channels);
    return image;
}

// --- PNG (libpng) -----------------------------------------------------------

struct PngSource {
    const unsigned char* data;
    size_t left;
};

void readPngBytes(png_structp png, png_bytep out, size_t count)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->left)
        png_error(png, "truncated");
    std::memcpy(out, source->data, count);
    source->data += count;
    source->left -= count;
}

void pngFailed(png_structp png, png_const_charp message);

void pngWarned(png_structp, png_const_charp) { }

// The reader's state lives in the caller, so a longjmp out of libpng skips no
// destructor and leaves nothing to free but what this object owns.
struct PngRead {
    std::string message; // libpng's reason for the last error
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, pngFailed, pngWarned);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::unique_ptr<unsigned char[]> pixels;
    std::unique_ptr<png_bytep[]> rows;
    ~PngRead() { png_destroy_read_struct(&png, &info, nullptr); }
};

void pngFailed(png_structp png, png_const_charp message)
{
    static_cast<PngRead*>(png_get_error_ptr(png))->message = message ? message : "unknown error";
    png_longjmp(png, 1);
}

// 8-bit channels: palettes and low bit depths expanded, 16 bits cut to their
// high byte, grey widened to RGB, transparency keys made alpha.
bool readPng(PngRead& read, PngSource& source, int channels, ImagePixels& out, std::string& reason)
{
    png_structp png = read.png;
    if (setjmp(png_jmpbuf(png)))
        return refuse(reason, "libpng: " + read.message);
    png_set_read_fn(png, &source, readPngBytes);
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_read_info(png, read.info);
    const png_uint_32 width = png_get_image_width(png, read.info);
    const png_uint_32 height = png_get_image_height(png, read.info);
    if (!checkSize(width, height, reason))
        return false;
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    if (channels == 4)
        png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    else
        png_set_strip_alpha(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, read.info);
    const size_t rowBytes = static_cast<size_t>(width) * channels;
    if (png_get_rowbytes(png, read.info) != rowBytes)
        return refuse(reason, "libpng: unexpected row size");
    read.pixels = std::make_unique_for_overwrite<unsigned char[]>(rowBytes * height);
    read.rows = std::make_unique<png_bytep[]>(height);
    for (png_uint_32 y = 0; y < height; ++y)
        read.rows[y] = read.pixels.get() + y * rowBytes;
    png_read_image(png, read.rows.get());
    out = ImagePixels{std::move(read.pixels), static_cast<int>(width), static_cast<int>(height)};
    return true;
}

bool isPng(const unsigned char* data, size_t size)
{
    return size >= 8 && png_sig_cmp(data, 0, 8) == 0;
}

bool decodePng(const unsigned char* data, size_t size, int channels, ImagePixels& out, std::string& reason)
{
    PngRead read;
    if (!read.info)
        return refuse(reason, "libpng: out of memory");
    PngSource source{data, size};
    ImagePixels image;
    if (!readPng(read, source, channels, image, reason))
        return false;
    out = std::move(image);
    return true;
}

// --- JPEG (libjpeg-turbo) --------------------------------------------------

bool isJpeg(const unsigned char* data, size_t size)
{
    return size >= 2 && data[0] == 0xff && data[1] == 0xd8;
}

bool decodeJpeg(const unsigned char* data, size_t size, int channels, ImagePixels& out, std::string& reason)
{
    const std::unique_ptr<void, int (*)(tjhandle)> decoder(tjInitDecompress(), tjDestroy);
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (!decoder)
        return refuse(reason, std::string("turbojpeg: ") + tjGetErrorStr2(nullptr));
    if (tjDecompressHeader3(decoder.get(), data, size, &width, &height, &subsampling, &colourspace) != 0)
        return refuse(reason, std::string("turbojpeg: ") + tjGetErrorStr2(decoder.get()));
    // A header that ends early "succeeds" without a size; libjpeg's warning says why.
    if (width <= 0 || height <= 0) {
        const std::string warning = tjGetErrorStr2(decoder.get());
        return refuse(reason, "turbojpeg: " + (warning == "No error" ? std::string("no image in the file") : warning));
    }
    if (!checkSize(width, height, reason))
        return false;
    auto pixels =
        std::make_unique_for_overwrite<unsigned char[]>(static_cast<size_t>(width) * height * channels);
    // A damaged stream still gives a picture (libjpeg's warnings); errors do not.
    // The scan limit stops progressive files made to take minutes.
    if (tjDecompress2(decoder.get(), data, size, pixels.get(), width, 0, height,
                      channels == 4 ? TJPF_RGBA : TJPF_RGB, TJFLAG_ACCURATEDCT | TJFLAG_LIMITSCANS) != 0 &&
        tjGetErrorCode(decoder.get()) != TJERR_WARNING)
        return refuse(reason, std::string("turbojpeg: ") + tjGetErrorStr2(decoder.get()));
    out = ImagePixels{std::move(pixels), width, height};
    return true;
}

// --- PSD -------------------------------------------------------------------

uint32_t be32(const unsigned char* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

uint16_t be16(const unsigned char* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// Reads bytes in order and fails, instead of reading on, at the end of the data.
struct Reader {
    const unsigned char* at;
    size_t left;
    const unsigned char* take(size_t n)
    {
        if (n > left)
            return nullptr;
        const unsigned char* p = at;
        at += n;
        left -= n;
        return p;
    }
};

// The merged image of an RGB document, 8 or 16 bits a channel (the high byte
// kept), raw or PackBits; the first four channels are red, green, blue, alpha.

bool isPsd(const unsigned char* data, size_t size)
{
    return size >= 4 && std::memcmp(data, "8BPS", 4) == 0;
}

// PackBits runs of one channel, decoded across row ends, into every 4th byte.
bool unpackBits(Reader& reader, unsigned char* out, size_t pixels)
{
    for (size_t done = 0; done < pixels;) {
        const unsigned char* head = reader.take(1);
        if (!head)
            return false;
        const int n = *head;
        if (n == 128)
            continue;
        const size_t run = n < 128 ? n + 1 : 257 - n;
        if (run > pixels - done)
            return false;
        const unsigned char* bytes = reader.take(n < 128 ? run : 1);
        if (!bytes)
            return false;
        for (size_t i = 0; i < run; ++i, ++done)
            out[done * 4] = n < 128 ? bytes[i] : bytes[0];
    }
    return true;
}

bool decodePsd(const unsigned char* data, size_t size, int channels, ImagePixels& out, std::string& reason)
{
    Reader reader{data, size};
    const unsigned char* header = reader.take(26);
    if (!header || be16(header + 4) != 1)
        return refuse(reason, "PSD: damaged or unsupported header");
    const int channelCount = be16(header + 12);
    const uint32_t height = be32(header + 14), width = be32(header + 18);
    const int depth = be16(header + 22);
    if (channelCount > 16 || (depth != 8 && depth != 16) || be16(header + 24) != 3)
        return refuse(reason, "PSD: only RGB documents of 8 or 16 bits a channel are read");
    if (!checkSize(width, height, reason))
        return false;
    for (int section = 0; section < 3; ++section) { // mode data, resources, layers
        const unsigned char* length = reader.take(4);
        if (!length || !reader.take(be32(length)))
            return false;
    }
    const unsigned char* compression = reader.take(2);
    if (!compression || be16(compression) > 1)
        return false;
    const bool packed = be16(compression) == 1;

    const size_t pixels = static_cast<size_t>(width) * height;
    std::unique_ptr<unsigned char[]> rgba = std::make_unique_for_overwrite<unsigned char[]>(pixels * 4);
    if (packed && !reader.take(static_cast<size_t>(height) * channelCount * 2)) // row lengths, unused
        return false;
    for (int channel = 0; channel < 4; ++channel) {
        unsigned char* target = rgba.get() + channel;
        if (channel >= channelCount) {
            for (size_t i = 0; i < pixels; ++i)
                target[i * 4] = channel == 3 ? 255 : 0;
        } else if (packed) {
            if (!unpackBits(reader, target, pixels))
                return false;
        } else {
            const size_t sampleBytes = depth / 8;
            const unsigned char* samples = reader.take(pixels * sampleBytes);
            if (!samples)
                return false;
            for (size_t i = 0; i < pixels; ++i)
                target[i * 4] = samples[i * sampleBytes];
        }
    }
    out = fromRgba(rgba.get(), static_cast<int>(width), static_cast<int>(height), channels);
    return true;
}

// --- Radiance HDR ----------------------------------------------------------
// RGBE pixels, flat or in the run-length scanlines of width 8 to 32767, rows
// top first ("-Y height +X width"), tone-mapped to bytes with gamma 2.2.

bool isHdr(const unsigned char* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), std::min<size_t>(size, 11));
    return text.starts_with("#?RADIANCE\n") || text.starts_with("#?RGBE\n");
}

// One header line without its newline; false at the end of the data.
bool hdrLine(Reader& reader, std::string_view& line)
{
    const void* newline = std::memchr(reader.at, '\n', reader.left);
    if (!newline)
        return false;
    const size_t length = static_cast<const unsigned char*>(newline) - reader.at;
    line = std::string_view(reinterpret_cast<const char*>(reader.take(length + 1)), length);
    return true;
}

unsigned char toneMapped(float value)
{
    const float mapped =
        static_cast<float>(std::pow(static_cast<double>(value), static_cast<double>(1.0f / 2.2f))) * 255 +
        0.5f;
    return static_cast<unsigned char>(std::clamp(mapped, 0.0f, 255.0f));
}

void rgbeToBytes(const unsigned char* rgbe, unsigned char* out, int channels)
{
    const float scale = rgbe[3] ? std::ldexp(1.0f, rgbe[3] - 136) : 0.0f;
    for (int c = 0; c < 3; ++c)
        out[c] = toneMapped(rgbe[c] * scale);
    if (channels == 4)
        out[3] = 255;
}

bool decodeHdr(const unsigned char* data, size_t size, int channels, ImagePixels& out, std::string& reason)
{
    Reader reader{data, size};
    std::string_view line;
    bool rgbe = false;
    while (hdrLine(reader, line) && !line.empty())
        rgbe |= line == "FORMAT=32-bit_rle_rgbe";
    if (!rgbe || !hdrLine(reader, line) || !line.starts_with("-Y "))
        return false;
    const std::string resolution(line);
    char* end = nullptr;
    const long height = std::strtol(resolution.c_str() + 3, &end, 10);
    if (std::string_view(end).substr(0, 4) != " +X ")
        return false;
    const long width = std::strtol(end + 4, nullptr, 10);
    if (!checkSize(width, height, reason))
        return false;

    const int w = static_cast<int>(width), h = static_cast<int>(height);
    auto pixels = std::make_unique_for_overwrite<unsigned char[]>(static_cast<size_t>(w) * h * channels);
    const auto flat = [&](size_t first) {
        for (size_t i = first; i < static_cast<size_t>(w) * h; ++i) {
            const unsigned char* pixel = reader.take(4);
            if (!pixel)
                return false;
            rgbeToBytes(pixel, &pixels[i * channels], channels);
        }
        return true;
    };
    if (w < 8 || w >= 32768) {
        if (!flat(0))
            return false;
    } else {
        auto scanline = std::make_unique_for_overwrite<unsigned char[]>(static_cast<size_t>(w) * 4);
        for (int y = 0; y < h; ++y) {
            const unsigned char* head = reader.take(4);
            if (!head)
                return false;
            if (head[0] != 2 || head[1] != 2 || (head[2] & 0x80)) {
                // No runs: these four bytes are the first pixel of a flat image.
                if (y != 0)
                    return false;
                rgbeToBytes(head, &pixels[0], channels);
                if (!flat(1))
                    return false;
                break;
            }
            if (((head[2] << 8) | head[3]) != w)
                return false;
            for (int component = 0; component < 4; ++component) {
                for (int x = 0; x < w;) {
                    const unsigned char* count = reader.take(1);
                    if (!count || *count == 0) // a run of nothing would never end
                        return false;
                    const int run = *count > 128 ? *count - 128 : *count;
                    if (run > w - x)
                        return false;
                    const unsigned char* bytes = reader.take(*count > 128 ? 1 : run);
                    if (!bytes)
                        return false;
                    for (int i = 0; i < run; ++i, ++x)
                        scanline[x * 4 + component] = *count > 128 ? bytes[0] : bytes[i];
                }
            }
            for (int x = 0; x < w; ++x)
                rgbeToBytes(&scanline[x * 4], &pixels[(static_cast<size_t>(y) * w + x) * channels], channels);
        }
    }
    out = ImagePixels{std::move(pixels), w, h};
    return true;
}

// --- DDS -------------------------------------------------------------------

uint32_t le32(const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

constexpr size_t kDdsHeaderSize = 128;                           // magic and the 124-byte header
constexpr uint32_t kDdsRequiredFlags = 0x1 | 0x2 | 0x4 | 0x1000; // caps, height, width, pixel format
constexpr uint32_t kPixelAlpha = 0x1, kPixelFourCC = 0x4, kPixelRgb = 0x40;
constexpr uint32_t kCapsTexture = 0x1000, kCapsMipmap = 0x400000, kCaps2Cubemap = 0x200;

bool isDds(const unsigned char* data, size_t size)
{
    return size >= 8 && std::memcmp(data, "DDS ", 4) == 0 && le32(data + 4) == 124;
}

bool decodeDds(const unsigned char* data, size_t size, int channels, ImagePixels& out, std::string& reason)
{
    if (size < kDdsHeaderSize)
        return false;
    const auto field = [data](size_t offset) { return le32(data + offset); };
    const uint32_t flags = field(8), height = field(12), width = field(16), mipmaps = field(28);
    const uint32_t pixelSize = field(76), pixelFlags = field(80), fourCC = field(84), bitCount = field(88);
    const uint32_t redMask = field(92), greenMask = field(96), blueMask = field(100), alphaMask = field(104);
    const uint32_t caps = field(108), caps2 = field(112);
    if ((flags & kDdsRequiredFlags) != kDdsRequiredFlags || pixelSize != 32 ||
        !(pixelFlags & (kPixelFourCC | kPixelRgb)) || !(caps & kCapsTexture))
        return false;

    // A cube map's square faces are stacked downwards, +X first.
    const int faces = (caps2 & kCaps2Cubemap) && width == height ? 6 : 1;
    if (!checkSize(width, static_cast<long long>(height) * faces, reason))
        return false;
    const int levels =
        (caps & kCapsMipmap) && mipmaps > 1 ? static_cast<int>(std::min<uint32_t>(mipmaps, 32)) : 1;
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    const size_t facePixels = static_cast<size_t>(w) * h;
    std::unique_ptr<unsigned char[]> rgba =
        std::make_unique_for_overwrite<unsigned char[]>(facePixels * faces * 4);
    Reader reader{data + kDdsHeaderSize, size - kDdsHeaderSize};

    if (pixelFlags & kPixelFourCC) {
        int blockFlags = 0;
        if (fourCC == le32(reinterpret_cast<const unsigned char*>("DXT1")))
            blockFlags = squish::kDxt1;
        else if (fourCC == le32(reinterpret_cast<const unsigned char*>("DXT2")) ||
                 fourCC == le32(reinterpret_cast<const unsigned char*>("DXT3")))
            blockFlags = squish::kDxt3;
        else if (fourCC == le32(reinterpret_cast<const unsigned char*>("DXT4")) ||
                 fourCC == le32(reinterpret_cast<const unsigned char*>("DXT5")))
            blockFlags = squish::kDxt5;
        else
            return false;
        const size_t blockBytes = blockFlags == squish::kDxt1 ? 8 : 16;
        const auto levelBytes = [](int level, int side) {
            return static_cast<size_t>((std::max(1, side >> level) + 3) / 4);
        };
        for (int face = 0; face < faces; ++face) {
            unsigned char* faceRgba = rgba.get() + face * facePixels * 4;
            for (int by = 0; by < h; by += 4) {
                for (int bx = 0; bx < w; bx += 4) {
                    const unsigned char* block = reader.take(blockBytes);
                    if (!block)
                        return false;
                    unsigned char texels[16 * 4];
                    squish::Decompress(texels, block, blockFlags);
                    // Blocks at the right and bottom edges hang over the image.
                    for (int y = 0; y < 4 && by + y < h; ++y)
                        std::memcpy(faceRgba + (static_cast<size_t>(by + y) * w + bx) * 4, texels + y * 16,
                                    std::min(4, w - bx) * 4);
                }
            }
            for (int level = 1; level < levels; ++level)
                if (!reader.take(levelBytes(level, w) * levelBytes(level, h) * blockBytes))
                    return false;
        }
    } else {
        // Uncompressed: blue, green, red (and alpha) bytes.
        const bool alpha = pixelFlags & kPixelAlpha;
        const bool standard = redMask == 0xff0000 && greenMask == 0xff00 && blueMask == 0xff &&
            (!alpha || alphaMask == 0xff000000u);
        if (!standard || bitCount != (alpha ? 32u : 24u))
            return false;
        const size_t pixelBytes = alpha ? 4 : 3;
        for (int face = 0; face < faces; ++face) {
            const unsigned char* source = reader.take(facePixels * pixelBytes);
            if (!source)
                return false;
            unsigned char* faceRgba = rgba.get() + face * facePixels * 4;
            for (size_t i = 0; i < facePixels; ++i, source += pixelBytes) {
                unsigned char* pixel = faceRgba + i * 4;
                pixel[0] = source[2];
                pixel[1] = source[1];
                pixel[2] = source[0];
                pixel[3] = alpha ? source[3] : 255;
            }
            for (int level = 1; level < levels; ++level)
                if (!reader.take(static_cast<size_t>(std::max(1, w >> level)) * std::max(1, h >> level) *
                                 pixelBytes))
                    return false;
        }
    }
    out = fromRgba(rgba.get(), w, h * faces, channels);
    return true;
}

// The reason a decoder of our own gives when it stops without one of its own:
// the data ends early or does not follow the format.
bool damaged(const char* format, std::string& reason)
{
    if (reason.empty())
        reason = std::string(format) + ": the file is damaged or ends early";
    return false;
}

} // namespace

bool decodeImageBytes(const unsigned char* data, size_t size, int channels, ImagePixels& out, std::string& reason)
{
    reason.clear();
    if (channels != 3 && channels != 4)
        return refuse(reason, "only 3 or 4 channels can be decoded");
    if (isDds(data, size))
        return decodeDds(data, size, channels, out, reason) || damaged("DDS", reason);
    if (isPsd(data, size))
        return decodePsd(data, size, channels, out, reason) || damaged("PSD", reason);
    if (isPng(data, size))
        return decodePng(data, size, channels, out, reason);
    if (isJpeg(data, size))
        return decodeJpeg(data, size, channels, out, reason);
    if (isHdr(data, size))
        return decodeHdr(data, size, channels, out, reason) || damaged("Radiance HDR", reason);
    if (size > INT_MAX)
        return refuse(reason, "too large for stb_image");
    const int length = static_cast<int>(size);

    // Refuse oversized images from their header, before anything is allocated;
    // and files too short for their size: stb_image would decode every pixel of a
    // few bytes that claim millions, reading zeros past the end.
    int width = 0, height = 0, stored = 0;
    if (!stbi_info_from_memory(data, length, &width, &height, &stored)) {
        // stb_image tells only that it knows no such image; a file that starts
        // like a BMP is a damaged one.
        const char* why = stbi_failure_reason();
        if (size >= 2 && data[0] == 'B' && data[1] == 'M')
            return refuse(reason, std::string("stb_image: ") + (why ? why : "damaged BMP file"));
        return refuse(reason, "not an image of a format the engine reads (PNG, JPEG, BMP, TGA, PSD, HDR, DDS)");
    }
    if (!checkSize(width, height, reason))
        return false;
    if (static_cast<long long>(width) * height > kMaxPixelsPerByte * static_cast<long long>(size))
        return refuse(reason, "stb_image: the file is too short for its " + std::to_string(width) + " x " +
                                  std::to_string(height) + " pixels");
    unsigned char* pixels = stbi_load_from_memory(data, length, &width, &height, &stored, channels);
    if (!pixels) {
        const char* why = stbi_failure_reason();
        return refuse(reason, std::string("stb_image: ") + (why ? why : "cannot decode the file"));
    }
    const size_t bytes = static_cast<size_t>(width) * height * channels;
    out = ImagePixels{std::make_unique_for_overwrite<unsigned char[]>(bytes), width, height};
    std::memcpy(out.bytes.get(), pixels, bytes);
    stbi_image_free(pixels);
    return true;
}

bool decodeImageBytes(const unsigned char* data, size_t size, int channels, ImagePixels& out)
{
    std::string reason;
    return decodeImageBytes(data, size, channels, out, reason);
}
