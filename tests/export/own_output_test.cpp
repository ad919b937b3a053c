// The pictures and sound the engine writes without ffmpeg, read back with
// libpng's and libsndfile's readers.
#include <gtest/gtest.h>

#include <sndfile.h>
#include <png.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "export/own_output.h"
#include "support/temp_dir.h"

namespace {

// 3 x 2 RGBA pixels as OpenGL reads them back: the bottom row first.
const std::vector<uint8_t> kBottomUp = {
    // bottom row: red, green, blue
    255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0,
    // top row: white, black, grey
    255, 255, 255, 255, 0, 0, 0, 255, 100, 110, 120, 7,
};

TEST(OwnOutputTest, PictureIsRgbTopRowFirstWithoutAlpha)
{
    TempDir dir;
    const std::string path = (dir.path() / "000042.png").string();
    std::string error;
    ASSERT_TRUE(writePicture(path, kBottomUp.data(), 3, 2, error)) << error;

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 2u);
    // Stored as RGB, 8 bits per channel: no alpha channel.
    EXPECT_EQ(image.format, static_cast<png_uint_32>(PNG_FORMAT_RGB));
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) << image.message;
    const std::vector<uint8_t> topDown = {255, 255, 255, 0, 0, 0, 100, 110, 120, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    EXPECT_EQ(pixels, topDown);
    // Replaced in one step: nothing else is left in the directory.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(OwnOutputTest, PictureInAMissingPlaceFailsWithAReason)
{
    TempDir dir;
    const std::filesystem::path file = dir.path() / "file";
    std::string error;
    ASSERT_TRUE(writePicture(file.string(), kBottomUp.data(), 3, 2, error)) << error;
    EXPECT_FALSE(writePicture((file / "000000.png").string(), kBottomUp.data(), 3, 2, error));
    EXPECT_FALSE(error.empty());
}

TEST(OwnOutputTest, SoundIs16BitPcmRoundedAndClippedAsFfmpegDoes)
{
    TempDir dir;
    const std::string path = (dir.path() / "audio.wav").string();
    // Written in two parts, as the export's feed does.
    const std::vector<float> first = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 1.5f};
    const std::vector<float> second = {-1.5f, 0.25f / 32768.0f, 0.75f / 32768.0f, -0.75f / 32768.0f};
    WavWriter wav(path, 48000, 2);
    ASSERT_TRUE(wav.isOpen()) << wav.error();
    ASSERT_TRUE(wav.write(first.data(), 3));
    ASSERT_TRUE(wav.write(second.data(), 2));
    ASSERT_TRUE(wav.finish()) << wav.error();

    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<short> samples(static_cast<size_t>(info.frames * info.channels));
    const sf_count_t got = sf_readf_short(file, samples.data(), info.frames);
    sf_close(file);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(info.samplerate, 48000);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(got, 5);
    const std::vector<short> expected = {0, 16384, -16384, 32767, -32768, 32767, -32768, 0, 1, -1};
    EXPECT_EQ(samples, expected);
    EXPECT_EQ(std::filesystem::file_size(path), 44u + 5 * 4);
}

TEST(OwnOutputTest, SoundInAMissingDirectoryFailsWithAReason)
{
    TempDir dir;
    WavWriter wav((dir.path() / "none" / "audio.wav").string(), 48000, 2);
    EXPECT_FALSE(wav.isOpen());
    EXPECT_NE(wav.error().find("No such file"), std::string::npos) << wav.error();
    EXPECT_FALSE(wav.finish());
}

} // namespace
