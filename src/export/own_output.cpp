/*
 * Writes the export's pictures as PNG and its sound as 16-bit PCM WAV. A picture is encoded into
 * memory first and reaches the disk only when that succeeded. WavWriter streams instead: the
 * constructor writes a header for an empty file, write() appends samples and counts their bytes,
 * and finish() goes back to fill in the sizes, so it has to come last.
 */
#include "export/own_output.h"

#include <png.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "fsys/replace_file.h"
#include "fsys/system.h"

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void flushNothing(png_structp) { }

// Stores the low byte first whatever the machine's own order, as WAV requires.
void put16(unsigned char* at, uint32_t value)
{
    at[0] = static_cast<unsigned char>(value);
    at[1] = static_cast<unsigned char>(value >> 8);
}

void put32(unsigned char* at, uint32_t value)
{
    put16(at, value & 0xffff);
    put16(at + 2, value >> 16);
}

// ffmpeg's conversion of a float sample to 16 bits.
int16_t toPcm16(float sample)
{
    // 0.5 becomes 16384 and -1.0 becomes -32768, but 1.0 gives 32768, one more than 16 bits hold,
    // and is clamped to 32767.
    const long value = std::lrintf(sample * 32768.0f);
    return static_cast<int16_t>(value < -32768 ? -32768 : value > 32767 ? 32767 : value);
}

// 12 bytes of RIFF and WAVE, 24 of the format chunk and 8 of the data chunk's name and size.
constexpr size_t kHeaderBytes = 44;

} // namespace

bool writePicture(const std::string& path, const uint8_t* pixels, int width, int height, std::string& error)
{
    std::string bytes;
    return encodePicture(pixels, width, height, bytes, error) && fsys::replaceFile(path, bytes, error);
}

bool encodePicture(const uint8_t* pixels, int width, int height, std::string& bytes, std::string& error)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // A null `info` stands for either allocation failing.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        error = "out of memory";
        return false;
    }
    bytes.clear();
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    const size_t stride = static_cast<size_t>(width) * 4;
    // PNG wants the top row first and `pixels` starts with the bottom one, so the row pointers run
    // backwards: with a height of 2, row 0 points at the second stride.
    for (int y = 0; y < height; ++y)
        rows[static_cast<size_t>(y)] = const_cast<png_bytep>(pixels + static_cast<size_t>(height - 1 - y) * stride);
    // libpng jumps back here on an error. `rows` is built before this point, so the jump skips no
    // constructor and the return still frees it. `bytes` may then hold part of a picture.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = "cannot encode the picture";
        return false;
    }
    png_set_write_fn(png, &bytes, appendBytes, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Has to follow png_write_info, which stores the colour type this call looks at.
    png_set_filler(png, 0, PNG_FILLER_AFTER); // the rows hold RGBA: the fourth byte is left out
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

WavWriter::WavWriter(const std::string& path, int sampleRate, int channels)
    : path(path)
    , channels(channels)
{
    file = fsys::openFile(path, "wb");
    if (!file) {
        failure = std::strerror(errno);
        return;
    }
    // The header, with sizes of an empty file until finish() knows them.
    unsigned char header[kHeaderBytes] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    put32(header + 16, 16);
    put16(header + 20, 1); // PCM
    put16(header + 22, static_cast<uint32_t>(channels));
    put32(header + 24, static_cast<uint32_t>(sampleRate));
    // Bytes per second: 48000 Hz in stereo gives 48000 * 2 * 2 = 192000. The next field is the
    // size of one frame, 4 bytes there.
    put32(header + 28, static_cast<uint32_t>(sampleRate * channels * 2));
    put16(header + 32, static_cast<uint32_t>(channels * 2));
    put16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    put32(header + 4, kHeaderBytes - 8);
    if (std::fwrite(header, 1, sizeof header, file) != sizeof header)
        fail("cannot write");
}

WavWriter::~WavWriter()
{
    if (file)
        std::fclose(file);
}

// Keeps the first failure, since later ones tend to follow from it, and returns false so that
// callers can return its result directly.
bool WavWriter::fail(const std::string& what)
{
    if (failure.empty())
        failure = what + " " + path + ": " + std::strerror(errno);
    return false;
}

bool WavWriter::write(const float* samples, size_t frames)
{
    if (!file || !failure.empty())
        return false;
    // A frame is one sample per channel, interleaved, so `samples` must hold frames * channels
    // values.
    std::vector<int16_t> pcm(frames * static_cast<size_t>(channels));
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = toPcm16(samples[i]);
    std::vector<unsigned char> bytes(pcm.size() * 2);
    for (size_t i = 0; i < pcm.size(); ++i)
        put16(bytes.data() + 2 * i, static_cast<uint16_t>(pcm[i]));
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
        return fail("cannot write");
    dataBytes += bytes.size();
    return true;
}

bool WavWriter::finish()
{
    if (!file)
        return false;
    // RIFF sizes are 32 bits: a longer file keeps the largest size that fits.
    const uint64_t limit = 0xffffffffULL - kHeaderBytes;
    const auto data = static_cast<uint32_t>(dataBytes > limit ? limit : dataBytes);
    unsigned char size[4];
    bool ok = failure.empty();
    // The RIFF size leaves out its own first 8 bytes: 1000 bytes of sound give 1036 here and 1000
    // in the data chunk at offset 40.
    put32(size, data + kHeaderBytes - 8);
    ok = ok && std::fseek(file, 4, SEEK_SET) == 0 && std::fwrite(size, 1, 4, file) == 4;
    put32(size, data);
    ok = ok && std::fseek(file, 40, SEEK_SET) == 0 && std::fwrite(size, 1, 4, file) == 4;
    if (!ok)
        fail("cannot write");
    // Closing writes out what stdio still buffers, so a full disk may show only here. The null
    // `file` then keeps the destructor from closing it again and makes later calls return false.
    const bool closed = std::fclose(file) == 0;
    file = nullptr;
    if (!closed)
        fail("cannot close");
    return failure.empty();
}
