// Background of the camera pass: a sky gradient around a light direction,
// from "dark_color" opposite the light to "light_color" towards it, with a
// glow around the light. Drawn first with depth writes off; marks its pixels
// as background in the geometry buffer so the shading pass shows them unlit.
#include "include/common.glsl"
#include "include/fullscreen.glsl"

#ifdef FRAGMENT
in vec2 uv;

layout(location = 0) out vec3 outAlbedo;
layout(location = 1) out vec4 outNormal;
layout(location = 2) out vec3 outPosition;
layout(location = 3) out vec4 outMaterial;

uniform vec3 light_direction;
uniform vec3 light_color;
uniform vec3 dark_color;

vec3 viewRay(vec2 ndc)
{
    vec4 eye = transforms.inverseProjection * vec4(ndc, 1.0, 1.0);
    eye = vec4(eye.xyz / (abs(eye.w) > 1e-6 ? eye.w : 1.0), 0.0);
    vec3 dir = (transforms.inverseView * eye).xyz;
    float len = length(dir);
    return len > 1e-6 ? dir / len : vec3(0.0, 0.0, -1.0);
}

void main()
{
    vec3 ray = viewRay(uv * 2.0 - 1.0);
    vec3 sun = length(light_direction) > 0.0 ? normalize(light_direction) : vec3(0.0, 1.0, 0.0);
    float c = dot(ray, sun);
    float t = c * 0.5 + 0.5;
    // Mostly dark, rising smoothly towards the light side.
    vec3 sky = mix(dark_color, light_color, pow(t, 2.2));
    // A wide halo and a tight bright core, both above 1 so they bloom.
    sky += light_color * (0.6 * pow(max(c, 0.0), 12.0) + 3.0 * pow(max(c, 0.0), 400.0));
    // Slow banding of thin haze keeps large skies from looking flat.
    float haze = sin(ray.y * 9.0 + p_time * 0.15) * 0.5 + 0.5;
    sky *= 0.92 + 0.08 * haze;
    // Dither before the 11/10-bit float target.
    sky += (pixelNoise(gl_FragCoord.xy) - 0.5) / 255.0;

    outAlbedo = max(sky, vec3(0.0));
    outNormal = vec4(0.0);
    outPosition = ray * 1000.0;
    outMaterial = vec4(0.0);
}
#endif
