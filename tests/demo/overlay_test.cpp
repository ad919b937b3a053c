// Overlays: "overlay_id" picks one picture exactly, "p_overlay_alpha" fades it.
#include "demo_world.h"

#include <cmath>

namespace {

int maxDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    int worst = 0;
    for (size_t i = 0; i < a.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(a[i + c] - b[i + c]));
    return worst;
}

// The mipmap level the screen samples 1:1 (the pictures are 1024 x 576, the
// screen an eighth of that: level 3), bottom row first like the screen.
std::vector<unsigned char> screenLevel(Texture* texture)
{
    glBindTexture(GL_TEXTURE_2D, texture->id());
    int level = 0;
    GLint w = texture->width, h = texture->height;
    while (w > kTestWidth) {
        ++level;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
    }
    EXPECT_EQ(w, kTestWidth);
    EXPECT_EQ(h, kTestHeight);
    std::vector<unsigned char> texels(static_cast<size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    return texels;
}

} // namespace

TEST_F(DemoWorld, OverlayIdTwoBlendsTheCreditsOnly)
{
    makeDemo();
    auto frame = [&](float id, float alpha) {
        demo->render(
            0.0f,
            ParameterMap{{"effect", 3.0f}, {"p_time", 2.0f}, {"overlay_id", id}, {"p_overlay_alpha", alpha}});
        EXPECT_NO_GL_ERROR();
        return readScreen();
    };
    const auto base = frame(0.0f, 1.0f);
    for (float id : {4.0f, 1.5f, 2.001f, -2.0f})
        EXPECT_EQ(maxDifference(frame(id, 1.0f), base), 0) << "overlay_id " << id;

    const auto credits = frame(2.0f, 1.0f);
    EXPECT_GT(maxDifference(credits, base), 40);
    EXPECT_GT(maxDifference(credits, frame(1.0f, 1.0f)), 40);
    EXPECT_GT(maxDifference(credits, frame(3.0f, 1.0f)), 40);

    // Alpha 1: the picture over the frame by its own alpha; the overlay shader
    // decodes the sRGB texture and encodes for the display with gamma 2.2.
    const auto picture = screenLevel(textures->get("credits"));
    auto displayed = [](int srgb) {
        const double c = srgb / 255.0;
        const double linear = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        return std::pow(linear, 1.0 / 2.2) * 255.0;
    };
    int checked = 0;
    for (size_t i = 0; i < credits.size(); i += 4) {
        const double a = picture[i + 3] / 255.0;
        for (int c = 0; c < 3; ++c) {
            const double expected = displayed(picture[i + c]) * a + base[i + c] * (1.0 - a);
            if (std::abs(credits[i + c] - expected) <= 3.0)
                ++checked;
        }
    }
    EXPECT_GT(checked, static_cast<int>(credits.size() / 4 * 3 * 0.98));

    // Half alpha lands half way between the frame and the full overlay.
    const auto half = frame(2.0f, 0.5f);
    for (size_t i = 0; i < half.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            ASSERT_NEAR(half[i + c], (credits[i + c] + base[i + c]) / 2.0, 2.0) << "pixel " << i / 4;

    // Without "p_overlay_alpha" the picture is invisible.
    demo->render(0.0f, ParameterMap{{"effect", 3.0f}, {"p_time", 2.0f}, {"overlay_id", 2.0f}});
    EXPECT_EQ(maxDifference(readScreen(), base), 0);
}
