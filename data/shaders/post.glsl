// Final composite to the screen: the lit image plus its bloom, exposed and
// tone-mapped with a filmic curve, vignetted, gamma-encoded and dithered.
#include "include/common.glsl"
#include "include/fullscreen.glsl"

#ifdef FRAGMENT
in vec2 uv;
layout(location = 0) out vec4 outColor;

uniform sampler2D colorbuffer;
uniform sampler2D bloombuffer;
// Optional sync parameters; 0 when a production does not use them.
uniform float p_exposure; // in stops, added to the default exposure
uniform float p_fade;     // 0 full picture, 1 black

const float BLOOM_STRENGTH = 0.35;

// ACES filmic approximation (Narkowicz).
vec3 filmic(vec3 x)
{
    return clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
}

void main()
{
    vec3 hdr = texture(colorbuffer, uv).rgb + texture(bloombuffer, uv).rgb * BLOOM_STRENGTH;
    hdr *= exp2(p_exposure) * 0.8;
    vec3 ldr = filmic(hdr);
    vec2 centred = uv - 0.5;
    ldr *= 1.0 - 0.35 * dot(centred, centred) * 2.0;
    ldr *= clamp(1.0 - p_fade, 0.0, 1.0);
    vec3 display = pow(ldr, vec3(1.0 / 2.2));
    float grain = pixelNoise(gl_FragCoord.xy + vec2(fract(p_time * 7.0) * 113.0, 0.0)) - 0.5;
    outColor = vec4(display + grain / 255.0, 1.0);
}
#endif
