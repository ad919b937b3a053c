// One direction of the separable bloom blur ("use_vertical_bloom" 0: horizontal,
// 1: vertical). The horizontal passes also keep only what lies above the bright
// threshold, so each of the repeated blurs spreads the highlights alone.
#include "include/common.glsl"
#include "include/fullscreen.glsl"

#ifdef FRAGMENT
in vec2 uv;
layout(location = 0) out vec3 outColor;

uniform sampler2D colorbuffer;
uniform float use_vertical_bloom;

// Luminance taken off per horizontal pass; the blur is repeated, so this adds up.
const float BRIGHT_THRESHOLD = 0.3;

// Gaussian of 13 texels sampled as 7 bilinear taps.
const float OFFSETS[4] = float[](0.0, 1.4117647, 3.2941176, 5.1764706);
const float WEIGHTS[4] = float[](0.1964825, 0.2969069, 0.0944703, 0.0103813);

vec3 brightPass(vec3 c)
{
    float l = luminance(c);
    return c * (max(l - BRIGHT_THRESHOLD, 0.0) / max(l, 1e-4));
}

vec3 fetch(vec2 at, bool bright)
{
    vec3 c = texture(colorbuffer, at).rgb;
    return bright ? brightPass(c) : c;
}

void main()
{
    bool vertical = use_vertical_bloom > 0.5;
    vec2 texelSize = 1.0 / vec2(textureSize(colorbuffer, 0));
    // Wider steps on larger screens keep the glow the same share of the picture.
    float spread = max(1.0, screenSize().y / 540.0) * 1.5;
    vec2 dir = (vertical ? vec2(0.0, texelSize.y) : vec2(texelSize.x, 0.0)) * spread;
    bool bright = !vertical;
    vec3 sum = fetch(uv, bright) * WEIGHTS[0];
    for (int i = 1; i < 4; ++i) {
        sum += fetch(uv + dir * OFFSETS[i], bright) * WEIGHTS[i];
        sum += fetch(uv - dir * OFFSETS[i], bright) * WEIGHTS[i];
    }
    outColor = sum;
}
#endif
