// Supersampling and motion blur: the reduction and the averaging happen in
// linear light (where a mean of black and white is 186, not 128), the filter
// keeps flat colours and the light of a single pixel, the renders of a frame
// sit where the shutter says, one render is today's frame, and a segment's
// frames are those of the whole run. Also the codec table's choice of encoder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_system.h"
#include "audio/song.h"
#include "core/settings.h"
#include "demo/demo_base.h"
#include "export/export.h"
#include "export/frame_accumulator.h"
#include "export/video_codec.h"
#include "fsys/source.h"
#include "platform/offscreen.h"
#include "platform/window.h"
#include "render/asset_store.h"
#include "render/image_decoder.h"
#include "render/material.h"
#include "render/mesh.h"
#include "render/shader.h"
#include "render/texture.h"
#include "support/gl_context.h"
#include "support/temp_dir.h"
#include "sync/fixed_step_player.h"

namespace {

// The display encoding of the demo's pictures: a 2.2 power.
int encoded(double linear)
{
    // Rounds to the nearest code rather than down: half the light is 255 * 0.5^(1/2.2) = 186.08,
    // so 186.
    return static_cast<int>(std::lround(255.0 * std::pow(linear, 1.0 / 2.2)));
}

// The inverse of encoded, up to the rounding to whole codes: 186 gives about 0.4995. Light can be
// summed only after this step, not as display codes.
double decoded(int value)
{
    return std::pow(value / 255.0, 2.2);
}

// Puts `pixels` (RGBA, bottom row first) into the default framebuffer.
void drawPicture(int width, int height, const std::vector<uint8_t>& pixels)
{
    // The pixels go into a temporary texture, which a read framebuffer makes the source of a blit
    // to the default framebuffer.
    GLuint texture = 0;
    GLuint framebuffer = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Source and target rectangles are the same size, so each texel lands on one pixel,
    // unfiltered. The picture starts at the lower left corner and may be smaller than the window.
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Binds both the read and the draw target to the default framebuffer again, which now holds
    // the picture for the accumulator, before the temporary objects are deleted.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
}

std::vector<uint8_t> flat(int width, int height, uint8_t grey)
{
    // Fills the alpha bytes with the grey too; the loop below then sets every fourth byte, from
    // index 3, to 255 so that the picture is opaque.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, grey);
    for (size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 255;
    return pixels;
}

// The red channel of the accumulator's output picture, bottom row first.
std::vector<int> resultReds(const FrameAccumulator& accumulator, int width, int height)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    // Only the read binding is changed, and it is put back to the default framebuffer below, so
    // the next picture can be drawn and added as before.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, accumulator.outputFramebuffer());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    std::vector<int> reds;
    // One channel is enough because the pictures these tests draw are grey: red, green and blue
    // are equal.
    for (size_t i = 0; i < pixels.size(); i += 4)
        reds.push_back(pixels[i]);
    return reds;
}

} // namespace

TEST(FrameAccumulator, FlatColoursComeOutUnchangedAtEveryFactor)
{
    constexpr int kWidth = 6;
    constexpr int kHeight = 4;
    // Large enough for the highest factor, 24 x 16 pixels. Lower factors draw into its lower left
    // part only.
    GLContext gl(kWidth * 4, kHeight * 4);
    for (int factor = 1; factor <= 4; ++factor) {
        FrameAccumulator accumulator(kWidth, kHeight, factor, 1);
        ASSERT_EQ(accumulator.error(), "");
        // Besides both ends, the list has very dark codes: 1 is only about 0.000005 in linear
        // light, far less than a step of 1/255, so sums kept too coarsely would lose it.
        for (const int grey : {0, 1, 2, 37, 128, 200, 254, 255}) {
            drawPicture(kWidth * factor, kHeight * factor, flat(kWidth * factor, kHeight * factor, grey));
            // The accumulator is reused for the next grey. Passing true marks the first render of
            // a frame, so nothing of the previous grey may remain in the sum.
            accumulator.add(true);
            accumulator.resolve();
            for (const int red : resultReds(accumulator, kWidth, kHeight)) {
                ASSERT_EQ(red, grey) << "factor " << factor;
            }
        }
    }
    EXPECT_NO_GL_ERROR();
}

TEST(FrameAccumulator, ReducesInLinearLight)
{
    // A checkerboard of black and white pixels: half the light, 186 on the
    // display; averaging the encoded values would give 128. (In the corners
    // the filter's taps past the edge repeat the edge's pixels.)
    constexpr int kWidth = 6;
    constexpr int kHeight = 6;
    GLContext gl(kWidth * 2, kHeight * 2);
    std::vector<uint8_t> checker = flat(kWidth * 2, kHeight * 2, 0);
    for (int y = 0; y < kHeight * 2; ++y) {
        for (int x = 0; x < kWidth * 2; ++x) {
            const size_t at = (static_cast<size_t>(y) * kWidth * 2 + x) * 4;
            // Two of the four source pixels under an output pixel become white. Alpha is already
            // 255 from flat.
            if ((x + y) % 2 == 0)
                checker[at] = checker[at + 1] = checker[at + 2] = 255;
        }
    }
    FrameAccumulator accumulator(kWidth, kHeight, 2, 1);
    drawPicture(kWidth * 2, kHeight * 2, checker);
    accumulator.add(true);
    accumulator.resolve();
    const std::vector<int> reds = resultReds(accumulator, kWidth, kHeight);
    // Leaves out the outermost output pixels, where the filter reaches past the picture's edge and
    // the mean need not be one half.
    for (int y = 1; y < kHeight - 1; ++y) {
        for (int x = 1; x < kWidth - 1; ++x) {
            EXPECT_NEAR(reds[static_cast<size_t>(y) * kWidth + x], encoded(0.5), 1) << x << "," << y;
        }
    }
    // Pins the helper itself, so the expectation above can't drift along with a change to encoded.
    EXPECT_EQ(encoded(0.5), 186);
}

TEST(FrameAccumulator, OnePixelsLightIsKeptAndStaysNearby)
{
    // A white source pixel in the lower left quarter of output pixel (2, 2):
    // its light, a quarter of an output pixel, lands there and on the output
    // pixels beside it on that side, none farther.
    constexpr int kWidth = 6;
    constexpr int kHeight = 6;
    GLContext gl(kWidth * 2, kHeight * 2);
    std::vector<uint8_t> dot = flat(kWidth * 2, kHeight * 2, 0);
    // Byte offset of source pixel (4, 4) in rows of 12: (4 * 12 + 4) * 4 = 208. Output pixel (2,
    // 2) covers source columns and rows 4 and 5, so this is its lower left quarter.
    const size_t at = (4 * static_cast<size_t>(kWidth) * 2 + 4) * 4;
    dot[at] = dot[at + 1] = dot[at + 2] = 255;
    FrameAccumulator accumulator(kWidth, kHeight, 2, 1);
    drawPicture(kWidth * 2, kHeight * 2, dot);
    accumulator.add(true);
    accumulator.resolve();
    const std::vector<int> reds = resultReds(accumulator, kWidth, kHeight);
    const auto red = [&](int x, int y) { return reds[static_cast<size_t>(y) * kWidth + x]; };
    double light = 0.0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // The codes are decoded before they are added, because only linear light is conserved.
            // One white source pixel of the four in an output pixel makes a total of 0.25; the
            // tolerance below leaves room for rounding to 8 bits.
            light += decoded(red(x, y));
            // Light may reach only output pixels (1, 1) to (2, 2): the pixel that holds the dot
            // and its neighbours to the left, below and on the diagonal between them.
            if (x < 1 || x > 2 || y < 1 || y > 2) {
                EXPECT_EQ(red(x, y), 0) << x << "," << y;
            }
        }
    }
    EXPECT_NEAR(light, 0.25, 0.01);
    // The light must fall off with distance: most in the pixel that holds the dot, less in the one
    // beside it, least on the diagonal, but still some there.
    EXPECT_GT(red(2, 2), red(1, 2));
    EXPECT_GT(red(1, 2), red(1, 1));
    EXPECT_GT(red(1, 1), 0);
}

TEST(FrameAccumulator, AveragesRendersInLinearLight)
{
    constexpr int kSize = 4;
    GLContext gl(kSize, kSize);
    struct Case {
        std::vector<int> renders;
        int expected;
    };
    // Means of the display codes would differ clearly: three whites and a black give 224 in linear
    // light, not 191, and one white in eight gives 99, not 32. That white comes sixth, so a
    // render's weight can't depend on being first or last. Three equal greys must come back
    // exactly although thirds don't divide evenly.
    for (const Case& c : {Case{{255, 0}, 186}, Case{{255, 255, 255, 0}, encoded(0.75)},
                          Case{{0, 0, 0, 0, 0, 255, 0, 0}, encoded(0.125)}, Case{{90, 90, 90}, 90}}) {
        // Factor 1 leaves the averaging as the only thing tested. The number of renders is fixed
        // at construction, so each case gets its own accumulator.
        FrameAccumulator accumulator(kSize, kSize, 1, static_cast<int>(c.renders.size()));
        for (size_t i = 0; i < c.renders.size(); ++i) {
            drawPicture(kSize, kSize, flat(kSize, kSize, static_cast<uint8_t>(c.renders[i])));
            // Only the first render starts a new sum; the following ones are added to it.
            accumulator.add(i == 0);
        }
        accumulator.resolve();
        for (const int red : resultReds(accumulator, kSize, kSize)) {
            EXPECT_EQ(red, c.expected) << c.renders.size() << " renders";
        }
    }
}

TEST(FrameAccumulator, LeavesTheGLStateAsItFoundIt)
{
    GLContext gl(16, 16);
    FrameAccumulator accumulator(8, 8, 2, 2);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Read and draw bindings now differ, so a restore that treats them as one shows up. This
    // framebuffer has no attachments: drawing into it by mistake would raise a GL error, which the
    // last check reports.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    // Four different numbers, so a swapped or dropped component is noticed.
    glViewport(1, 2, 3, 4);
    glEnable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Green and alpha writes are off, which would also spoil the accumulator's own drawing if it
    // didn't set the mask itself.
    glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
    glActiveTexture(GL_TEXTURE3);
    // Covers both kinds of add, the one that starts a frame and the one that continues it, and
    // matches the two renders given to the constructor.
    accumulator.add(true);
    accumulator.add(false);
    accumulator.resolve();
    GLint value = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &value);
    EXPECT_EQ(value, static_cast<GLint>(framebuffer));
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &value);
    EXPECT_EQ(value, 0);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{1, 2, 3, 4}));
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    // Blending was not turned on above, so it must be off here, while the blend function set above
    // must survive.
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    glGetIntegerv(GL_BLEND_SRC_RGB, &value);
    EXPECT_EQ(value, GL_SRC_ALPHA);
    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(mask[1], GL_FALSE);
    EXPECT_EQ(mask[2], GL_TRUE);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
    EXPECT_EQ(value, GL_TEXTURE3);
    glGetIntegerv(GL_CURRENT_PROGRAM, &value);
    EXPECT_EQ(value, 0);
    // Restores full colour writes and the default framebuffer before the test's own framebuffer is
    // deleted.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    EXPECT_NO_GL_ERROR();
}

TEST(FrameAccumulator, RenderSizesPastTheGLsLimitsAreNamed)
{
    // In order: texture size, renderbuffer size, viewport width and viewport height, as the
    // messages below show.
    const GLSizeLimits limits{8192, 4096, 16384, 2048};
    struct Case {
        int width, height;
        std::string problem;
    };
    // A size equal to a limit passes; one more is refused. The order of the checks matters too:
    // 8193 is also past the renderbuffer limit and 4097 past the viewport height, yet the texture
    // limit is named first, then the renderbuffer's, then the viewport's.
    const Case cases[] = {
        {4096, 2048, ""},
        {8193, 100, "8193x100 is past this GL's GL_MAX_TEXTURE_SIZE (8192)"},
        {100, 4097, "100x4097 is past this GL's GL_MAX_RENDERBUFFER_SIZE (4096)"},
        {4000, 2049, "4000x2049 is past this GL's GL_MAX_VIEWPORT_DIMS (16384x2048)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(renderSizeProblem(c.width, c.height, limits), c.problem);
    }
    // The limits are read from a current context. Only the texture limit's name is looked for,
    // since at the largest texture width another limit of the GL in use may still be passed.
    GLContext gl(8, 8);
    const GLSizeLimits real = currentGLSizeLimits();
    EXPECT_EQ(renderSizeProblem(real.maxTextureSize, 8, real).find("GL_MAX_TEXTURE_SIZE"), std::string::npos);
    EXPECT_NE(renderSizeProblem(real.maxTextureSize + 1, 8, real).find("GL_MAX_TEXTURE_SIZE"), std::string::npos);
}

// --- The encoder a codec gets from the ffmpeg at hand. ------------------------------

namespace {

// The legend of the list has the same flag columns as the encoder rows, so a parser has to skip it
// and start after the dashes.
constexpr const char* kEncoderListHead = "Encoders:\n V..... = Video\n A..... = Audio\n ------\n";

// An ffmpeg that has `encoders`, each taking `formats`.
EncoderQuery fakeFfmpeg(const std::vector<std::string>& encoders, const std::string& formats)
{
    // Captures by copy, because the returned function is called after the parameters here are
    // gone.
    return [=](const std::vector<std::string>& arguments) {
        // The last argument tells the two questions apart: the list of encoders, or, for anything
        // else, the details of one encoder with its pixel formats.
        if (arguments.back() == "-encoders") {
            std::string list = kEncoderListHead;
            for (const std::string& name : encoders)
                list += " V....D " + name + "              some encoder\n";
            return list;
        }
        return "Encoder x:\n    General capabilities: dr1\n    Supported pixel formats: " + formats + "\n";
    };
}

} // namespace

TEST(VideoCodec, ChoosesTheFirstEncoderThisFfmpegHas)
{
    struct Case {
        const char* codec;
        std::vector<std::string> encoders;
        const char* pixelFormat;
        std::string chosen; // empty: refused
        std::string error;
    };
    const std::string formats = "yuv420p yuv444p yuv420p10le";
    // The codec table's order decides, not ffmpeg's: with libaom-av1 listed first, av1 still gets
    // libsvtav1, and libaom-av1 only when it is the sole one of the two. An encoder the table
    // doesn't name, such as librav1e here, doesn't count. A known encoder is still refused when it
    // lacks the pixel format, and the message then lists those it takes.
    const Case cases[] = {
        {"h264", {"libx264", "aac"}, "yuv420p", "libx264", ""},
        {"av1", {"libaom-av1", "libsvtav1"}, "yuv420p", "libsvtav1", ""},
        {"av1", {"libaom-av1"}, "yuv420p10le", "libaom-av1", ""},
        {"h265", {"libx264"}, "yuv420p", "",
         "--codec h265: this ffmpeg has no encoder for it (looked for libx265 in `ffmpeg -encoders`)"},
        {"av1", {"librav1e"}, "yuv420p", "",
         "--codec av1: this ffmpeg has no encoder for it (looked for libsvtav1 libaom-av1 in `ffmpeg -encoders`)"},
        {"vp9", {"libvpx-vp9"}, "yuv444p10le", "",
         "--codec vp9: this ffmpeg's libvpx-vp9 takes no --pix-fmt yuv444p10le (it takes yuv420p yuv444p "
         "yuv420p10le)"},
    };
    for (const Case& c : cases) {
        // The lookup is dereferenced unchecked, so a codec named in the cases has to be in the
        // table. A refusal has a null encoder, compared here as an empty name.
        const EncoderChoice choice = chooseEncoder(*findVideoCodec(c.codec), c.pixelFormat, fakeFfmpeg(c.encoders, formats));
        EXPECT_EQ(choice.encoder ? choice.encoder->name : "", c.chosen) << c.codec;
        EXPECT_EQ(choice.error, c.error) << c.codec;
    }
}

TEST(VideoCodec, ReadsTheListsOfTheInstalledFfmpeg)
{
    // Needs an ffmpeg on PATH built with libx264, ffv1 and aac; without one the list stays empty
    // and the counts below fail.
    std::string list;
    FILE* pipe = popen("ffmpeg -hide_banner -encoders 2>/dev/null", "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        list.append(buffer, n);
    pclose(pipe);
    const std::set<std::string> encoders = parseEncoderList(list);
    EXPECT_EQ(encoders.count("libx264"), 1u);
    EXPECT_EQ(encoders.count("ffv1"), 1u);
    EXPECT_EQ(encoders.count("aac"), 1u);
    // A word from the legend must not be taken for an encoder.
    EXPECT_EQ(encoders.count("Video"), 0u);
    // Only the line of pixel formats is read: the line before it and the other "Supported" line
    // after it add nothing.
    EXPECT_EQ(parseEncoderPixelFormats("x\n    Supported pixel formats: yuv420p nv12\n    Supported x: y\n"),
              (std::vector<std::string>{"yuv420p", "nv12"}));
}

// --- Exports of a demo whose picture follows the song's time. -----------------------

namespace {

// A frame interval is 0.25 s, so the demo below is white for 0.125 s and then black for 0.125 s.
constexpr int kFps = 4;
constexpr int kPictureWidth = 16;
constexpr int kPictureHeight = 8;

// White during the first half of each frame interval (at kFps), black during
// the second; over it a white bar that moves right by a pixel and a third per
// frame, with hard edges, so supersampling and blur change the picture.
class ClockDemo : public DemoBase {
public:
    using DemoBase::DemoBase;
    void render(float time, ParameterMap) override
    {
        // The size being rendered, not the size of the file: at supersampling 2 it is 32 x 16 for
        // a 16 x 8 picture.
        const int width = activeSettings.width;
        const int height = activeSettings.height;
        // Position within the frame interval, from 0 up to but not including 1. At 0.375 s, time *
        // kFps is 1.5 and the phase 0.5, which already counts as black.
        const float phase = time * kFps - std::floor(time * kFps);
        const float v = phase < 0.5f ? 1.0f : 0.0f;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width, height);
        // A scissor left on would limit the background's clear to part of the picture.
        glDisable(GL_SCISSOR_TEST);
        glClearColor(v, v, v, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        const float scale = static_cast<float>(width) / kPictureWidth;
        glEnable(GL_SCISSOR_TEST);
        // The edge is rounded to a whole rendered pixel, so supersampling places it more finely:
        // at 0.5 s it is 3.6 picture pixels, drawn at 4 without supersampling, but at 7 of the
        // doubled pixels, which is 3.5. Scissor rows count from the bottom, so the bar fills the
        // lower half and the top rows keep the background.
        glScissor(static_cast<int>(std::lround((1.0f + time * kFps * 1.3f) * scale)), 0,
                  static_cast<int>(std::lround(3.0f * scale)), height / 2);
        glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }
};

// The RGB bytes of a PNG file, rows top first; none when it cannot be read.
std::vector<unsigned char> pngPixels(const std::string& file)
{
    const std::string bytes = readAll(file);
    ImagePixels image;
    if (bytes.empty() ||
        !decodeImageBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 3, image))
        return {};
    return std::vector<unsigned char>(image.bytes.get(), image.bytes.get() + image.width * image.height * 3);
}

std::string frameName(int frame)
{
    // The number is padded to six digits, as in 000002.png, and counts from the start of the
    // timeline, also when only a segment is exported.
    char name[32];
    std::snprintf(name, sizeof name, "%06d.png", frame);
    return name;
}

class QualityExportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The environment variable and the offscreen request come before initializeSystem, so that
        // whatever it starts can see them.
        setenv("BRASK_SILENT_AUDIO", "1", 1);
        offscreen::request();
        initializeSystem();
    }
    static void TearDownTestSuite() { cleanupSystem(); }

    void SetUp() override
    {
        // The order matters: the file has to exist and its directory has to be the asset source
        // before Song looks it up by its bare name.
        writeSilence(dir.str("silence.wav"));
        fsys::setAssetSource(fsys::SOURCE_DIR, dir.str());
        song = std::make_unique<Song>("silence.wav", 120.0, Song::SONG_STREAM, 8);
    }
    void TearDown() override
    {
        // The song goes first, while the directory it was loaded from is still the asset source.
        song.reset();
        fsys::setAssetSource(fsys::SOURCE_DIR, "");
    }

    static void writeSilence(const std::string& path)
    {
        // 44-byte WAV header and two seconds of 16-bit stereo silence.
        const uint32_t bytes = 2 * 44100 * 4;
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // The RIFF size leaves out its own 8-byte chunk head: the 44 header bytes less 8, plus the
        // data, 36 + 352800 = 352836. The byte rate is 44100 frames of 4 bytes, two channels of 2
        // bytes each.
        const uint32_t riff = 36 + bytes, fmtSize = 16, rate = 44100, byteRate = 44100 * 4;
        const uint16_t pcm = 1, channels = 2, align = 4, bits = 16;
        std::fwrite("RIFF", 1, 4, f);
        std::fwrite(&riff, 4, 1, f);
        std::fwrite("WAVEfmt ", 1, 8, f);
        std::fwrite(&fmtSize, 4, 1, f);
        std::fwrite(&pcm, 2, 1, f);
        std::fwrite(&channels, 2, 1, f);
        std::fwrite(&rate, 4, 1, f);
        std::fwrite(&byteRate, 4, 1, f);
        std::fwrite(&align, 2, 1, f);
        std::fwrite(&bits, 2, 1, f);
        std::fwrite("data", 1, 4, f);
        std::fwrite(&bytes, 4, 1, f);
        const std::vector<char> zeros(bytes, 0);
        std::fwrite(zeros.data(), 1, zeros.size(), f);
        std::fclose(f);
    }

    // The defaults mean no supersampling and one render per frame, with which the shutter has no
    // effect.
    struct Quality {
        int ssaa = 1;
        int renders = 1;
        double shutter = 0.5;
        bool configure = true; // false: leave the export's settings as they are
    };

    // Exports frames [first, end) of the first second into the PNG directory `name`.
    std::string exportPictures(const std::string& name, Quality q, int first = 0, int end = -1)
    {
        // The window has the rendered size, so its factor must be the one given to
        // setSupersampling below; the export reduces the frames by it to 16 x 8.
        Settings settings(kPictureWidth * q.ssaa, kPictureHeight * q.ssaa, false, false, "quality test");
        Window window(settings);
        ClockDemo demo(window, *song, assets);
        // 1.5 s at 4 fps make frames 0 to 5, the six that the first test below compares.
        FixedStepPlayer player(window, kFps, 0.0, 1.5);
        player.loadDemo(&demo);
        // The trailing slash is what makes the export write numbered pictures instead of a single
        // file.
        const std::string path = dir.str(name) + "/";
        Export job(window, player, path);
        if (q.configure) {
            job.setSupersampling(q.ssaa);
            job.setMotionBlur(q.renders, q.shutter);
        }
        job.setFrames(first, end);
        // EXPECT and not ASSERT, since an ASSERT returns without a value and can't be used in a
        // function that returns one.
        EXPECT_EQ(job.run(), 0);
        return path;
    }

    TempDir dir;
    MaterialStore materials;
    TextureStore textures;
    ShaderMap shaders;
    MeshStore meshes;
    // Built from the four stores above, which therefore have to be declared before it: members are
    // constructed in order of declaration.
    AssetStore assets{materials, textures, shaders, meshes};
    std::unique_ptr<Song> song;
};

} // namespace

TEST_F(QualityExportTest, OneRenderIsTodaysFrameWhateverTheShutter)
{
    Quality plain;
    plain.configure = false;
    // The reference run doesn't call the quality setters at all, so the comparison also shows that
    // setting the defaults changes nothing.
    const std::string today = exportPictures("today", plain);
    for (const double shutter : {0.0, 0.5, 1.0}) {
        Quality one;
        one.shutter = shutter;
        // The shutter is part of the name, so each run has its own directory and can't be compared
        // with pictures of another.
        const std::string path = exportPictures("one" + std::to_string(shutter), one);
        for (int frame = 0; frame < 6; ++frame) {
            EXPECT_EQ(pngPixels(path + frameName(frame)), pngPixels(today + frameName(frame)))
                << "shutter " << shutter << ", frame " << frame;
        }
    }
}

TEST_F(QualityExportTest, RendersSitWhereTheShutterSays)
{
    // Renders at 0 and shutter/2 of the interval: both in the white half at
    // shutter 0.5 (255), one in each half at shutter 1 (half the light: 186).
    struct Case {
        int renders;
        double shutter;
        int background;
    };
    // The renders of a frame sit at k * shutter / renders of the interval. Four at shutter 1 fall
    // on 0, 0.25, 0.5 and 0.75, two of them white: 186. Three fall on 0, 1/3 and 2/3, again two
    // white, so two thirds of the light, or 212.
    for (const Case c : {Case{2, 0.5, 255}, Case{2, 1.0, 186}, Case{4, 1.0, 186}, Case{3, 1.0, encoded(2.0 / 3.0)}}) {
        Quality q;
        q.renders = c.renders;
        q.shutter = c.shutter;
        const std::string path = exportPictures("blur" + std::to_string(c.renders) + "-" + std::to_string(c.shutter), q);
        for (int frame = 0; frame < 3; ++frame) {
            const std::vector<unsigned char> rgb = pngPixels(path + frameName(frame));
            // Stops the test if the picture is missing or has another size, before it is indexed
            // below.
            ASSERT_EQ(rgb.size(), static_cast<size_t>(kPictureWidth * kPictureHeight * 3));
            // The top row, right corner: the bar never passes there.
            EXPECT_NEAR(rgb[kPictureWidth * 3 - 3], c.background, 1)
                << c.renders << " renders, shutter " << c.shutter << ", frame " << frame;
        }
    }
}

TEST_F(QualityExportTest, SegmentsEqualTheWholeRunWithSupersamplingAndBlur)
{
    Quality q;
    q.ssaa = 2;
    q.renders = 3;
    // Three renders at shutter 0.8 sit at 0, 0.27 and 0.53 of the interval. The last is in the
    // black half, so blur changes the background and not only the bar.
    q.shutter = 0.8;
    const std::string whole = exportPictures("whole", q);
    // Frame 2 is the first frame of this run but the third of the whole one, so anything carried
    // over from earlier frames would make the two differ.
    const std::string part = exportPictures("part", q, 2, 5);
    Quality plain;
    const std::string sharp = exportPictures("sharp", plain);
    for (int frame = 2; frame < 5; ++frame) {
        EXPECT_EQ(pngPixels(part + frameName(frame)), pngPixels(whole + frameName(frame))) << frame;
        // Blur and supersampling changed the frame, or the comparison proves little.
        EXPECT_NE(pngPixels(whole + frameName(frame)), pngPixels(sharp + frameName(frame))) << frame;
    }
    // The segment's end is exclusive: frames 2, 3 and 4 are written under their timeline numbers,
    // and neither neighbour is.
    EXPECT_FALSE(std::filesystem::exists(part + frameName(1)));
    EXPECT_FALSE(std::filesystem::exists(part + frameName(5)));
}
